#pragma once

#include <filesystem>
#include <string>

namespace zorvan::app {

// The folder the intro's DOS disk stands for: the working directory, as always, unless it has no
// blob image and this is an installed zorvan (the image installed in DATA beside bin/, DATA
// given relative to the program's folder). Then the disk is a private folder holding a copy of
// the installed image, removed again with this, so the show runs from any directory.
class ShowDisk {
 public:
  explicit ShowDisk(const std::filesystem::path& dataFromProgram);
  ~ShowDisk();
  ShowDisk(const ShowDisk&) = delete;
  ShowDisk& operator=(const ShowDisk&) = delete;

  // For the machine's currentDirectory: empty for the working directory.
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace zorvan::app
