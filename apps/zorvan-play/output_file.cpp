#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zorvan::play {

std::optional<frontend::AudioFileFormat> OutputFormatOf(const std::string& path, std::string& error) {
  if (path == "-") return frontend::AudioFileFormat::kRaw;
  const std::optional<frontend::AudioFileFormat> format = frontend::AudioFileFormatOf(path);
  if (!format) error = path + ": unknown output format (write .wav, .flac or .raw, or - for raw samples on stdout)";
  return format;
}

bool OutputFile::Create(const std::string& target, const std::string& input, std::string& error) {
  target_ = target;
  if (IsStdout()) {
    descriptor_ = STDOUT_FILENO;
    return true;
  }
  struct stat inputStat {};
  struct stat targetStat {};
  if (::stat(input.c_str(), &inputStat) == 0 && ::stat(target.c_str(), &targetStat) == 0 &&
      inputStat.st_dev == targetStat.st_dev && inputStat.st_ino == targetStat.st_ino) {
    error = target + ": is the module being played; not overwritten";
    return false;
  }
  const std::filesystem::path path(target);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  descriptor_ = ::mkstemp(name.data());
  if (descriptor_ < 0) {
    error = target + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  // mkstemp makes the file private: a file replaced keeps its permissions, a new one is readable.
  const bool replacing = ::stat(target.c_str(), &targetStat) == 0;
  ::fchmod(descriptor_, replacing ? (targetStat.st_mode & 07777) : 0644);
  return true;
}

bool OutputFile::Commit(std::string& error) {
  descriptor_ = -1;
  if (temporary_.empty()) return true;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = target_ + ": cannot be written: " + std::strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  descriptor_ = -1;
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace zorvan::play
