#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace zorvan::test_support {

// A folder of the test's own, made fresh and removed afterwards, so runs that write files (the
// intro writes and deletes its module file) never meet in one folder. `withBlobImage` copies the
// build's blob image in, as the intro's working directory needs it.
class ScratchFolder {
 public:
  explicit ScratchFolder(bool withBlobImage = false) {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "zorvan_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
    path_ = pattern;
    if (withBlobImage) {
      std::filesystem::copy_file(std::filesystem::path(ZORVAN_RUN_DIR) / "64_blob.raw",
                                 path_ / "64_blob.raw");
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zorvan::test_support
