#include "show_disk.h"

#include <stdlib.h>

#include <system_error>

namespace zorvan::app {

namespace {

constexpr const char* kBlobFileName = "64_blob.raw";

}  // namespace

ShowDisk::ShowDisk(const std::filesystem::path& dataFromProgram) {
  std::error_code error;
  if (std::filesystem::exists(kBlobFileName, error)) return;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::filesystem::path installed = program.parent_path() / dataFromProgram / kBlobFileName;
  if (!std::filesystem::is_regular_file(installed, error)) return;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "zorvan-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return;
  std::filesystem::copy_file(installed, std::filesystem::path(pattern) / kBlobFileName, error);
  if (error) {
    std::filesystem::remove_all(pattern, error);
    return;
  }
  folder_ = pattern;
}

ShowDisk::~ShowDisk() {
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

}  // namespace zorvan::app
