#include "hosts/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zorvan::frontend {

bool ReplacingFile::Create(const std::string& target, std::string& error) {
  Discard();
  target_ = target;
  const std::filesystem::path path(target);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  descriptor_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  ownsDescriptor_ = true;
  // mkstemp makes the file private: a file replaced keeps its permissions, a new one is readable.
  struct stat targetStat {};
  const bool replacing = ::stat(target.c_str(), &targetStat) == 0;
  ::fchmod(descriptor_, replacing ? (targetStat.st_mode & 07777) : 0644);
  return true;
}

void ReplacingFile::CloseDescriptor() {
  if (ownsDescriptor_ && descriptor_ >= 0) ::close(descriptor_);
  ownsDescriptor_ = false;
}

int ReplacingFile::Renew() {
  CloseDescriptor();
  const std::string old = temporary_;
  temporary_.clear();
  std::string error;
  if (!Create(target_, error)) {
    const int cause = errno;
    ::unlink(old.c_str());
    errno = cause;
    return -1;
  }
  ::unlink(old.c_str());
  return TakeDescriptor();
}

bool ReplacingFile::Commit(std::string& error) {
  descriptor_ = -1;
  ownsDescriptor_ = false;
  if (temporary_.empty()) return true;
  // On the disk before the rename: a crash just after it must not leave an empty file in place
  // of the old one.
  const int synced = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  const bool onDisk = synced >= 0 && ::fsync(synced) == 0;
  const int syncError = errno;
  if (synced >= 0) ::close(synced);
  if (!onDisk || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = std::strerror(onDisk ? errno : syncError);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacingFile::Discard() {
  CloseDescriptor();
  descriptor_ = -1;
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace zorvan::frontend
