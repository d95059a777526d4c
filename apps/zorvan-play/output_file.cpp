#include "output_file.h"

#include <sys/stat.h>

namespace zorvan::play {

std::optional<frontend::AudioFileFormat> OutputFormatOf(const std::string& path, std::string& error) {
  if (path == "-") return frontend::AudioFileFormat::kRaw;
  const std::optional<frontend::AudioFileFormat> format = frontend::AudioFileFormatOf(path);
  if (!format)
    error = path + ": unknown output format (write .wav, .flac or .raw, or - for raw samples on stdout)";
  return format;
}

bool OutputFile::Create(const std::string& target, const std::string& input, std::string& error) {
  target_ = target;
  if (IsStdout()) return true;
  struct stat inputStat {};
  struct stat targetStat {};
  if (::stat(input.c_str(), &inputStat) == 0 && ::stat(target.c_str(), &targetStat) == 0 &&
      inputStat.st_dev == targetStat.st_dev && inputStat.st_ino == targetStat.st_ino) {
    error = target + ": is the module being played; not overwritten";
    return false;
  }
  if (temporary_.Create(target, error)) return true;
  error = target + ": cannot be written: " + error;
  return false;
}

bool OutputFile::Commit(std::string& error) {
  if (IsStdout() || temporary_.Commit(error)) return true;
  error = target_ + ": cannot be written: " + error;
  return false;
}

}  // namespace zorvan::play
