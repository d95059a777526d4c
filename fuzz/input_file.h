#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zorvan::fuzz {

// The loader reads files, so each input goes to a file of this process's own and is removed
// when the case is done.
class InputFile {
 public:
  InputFile(const char* name, const uint8_t* data, size_t size) {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder != nullptr ? folder : "/tmp") + "/" + name + "-" + std::to_string(::getpid());
    if (FILE* file = std::fopen(path_.c_str(), "wb")) {
      written_ = size == 0 || std::fwrite(data, 1, size, file) == size;  // an empty input may have no data
      written_ = std::fclose(file) == 0 && written_;
    }
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { std::remove(path_.c_str()); }

  bool Written() const { return written_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool written_ = false;
};

}  // namespace zorvan::fuzz
