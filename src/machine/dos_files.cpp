#include "machine/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

// What the host's refusal means to DOS when it concerns the last part of a name.
uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kDosErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosErrorTooManyOpenFiles;
    default:
      return kDosErrorAccessDenied;  // ELOOP included: the name is a link
  }
}

DosFileResult Failure(uint16_t error) { return {false, 0, error}; }

// A host descriptor that closes itself.
class HostFd {
 public:
  explicit HostFd(int fd = -1) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~HostFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Where a DOS name leads: the directory that holds its last part, and that part.
struct Place {
  HostFd directory;
  std::string entry;
  uint16_t error = 0;  // 0 when the name resolved
};

// Walks a DOS name from the current directory down, one part at a time and never through a link,
// so that no name reaches anything outside that directory. A drive ("C:"), a leading separator or
// a ".." part would climb out of it; to the machine such a path does not exist (3), as does one
// with an empty part ("a\\b", a trailing separator). An empty name gives emptyError: DOS tells
// "file not found" on opening and "path not found" on creating one.
Place Resolve(const std::string& currentDirectory, std::string_view name, uint16_t emptyError) {
  Place place;
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    place.error = emptyError;
    return place;
  }
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.front() == '/' || (path.size() >= 2 && path[1] == ':')) {
    place.error = kDosErrorPathNotFound;
    return place;
  }
  place.directory = HostFd(
      ::open(currentDirectory.empty() ? "." : currentDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  size_t start = 0;
  while (place.directory.Get() >= 0) {
    const size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "..") break;
    if (end == path.size()) {
      place.entry = std::move(part);
      return place;
    }
    HostFd next(::openat(place.directory.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (next.Get() >= 0 && (::fstat(next.Get(), &status) != 0 || !S_ISDIR(status.st_mode))) next = HostFd();
    place.directory = std::move(next);
    start = end + 1;
  }
  place.error = kDosErrorPathNotFound;
  return place;
}

// DOS reaches plain files only, and a file without write bits carries the read-only attribute:
// it is not written, truncated or deleted, whoever runs the machine.
bool Reachable(const struct stat& status, bool writing) {
  return S_ISREG(status.st_mode) && (!writing || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0);
}

// Written, a file must have no other name: a hard link from elsewhere would carry the data into
// that other file, which may lie outside the machine's directory. Deleting such a name removes
// only the name, so it stays allowed.
bool Writable(const struct stat& status) { return Reachable(status, true) && status.st_nlink == 1; }

struct Opened {
  HostFd fd;
  uint16_t error = 0;
};

// Opens an existing entry of a resolved name. What is under the name is looked at before the
// open, so that no pipe or device is opened at all, and again after it, in case the entry was
// swapped meanwhile; the open itself follows no link and never waits for a pipe's other end.
Opened OpenExisting(const Place& place, int flags, bool writing) {
  const auto allowed = [writing](const struct stat& status) {
    return writing ? Writable(status) : Reachable(status, false);
  };
  Opened opened;
  struct stat status {};
  if (::fstatat(place.directory.Get(), place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    opened.error = DosErrorFromErrno(errno);
    return opened;
  }
  if (!allowed(status)) {
    opened.error = kDosErrorAccessDenied;
    return opened;
  }
  opened.fd = HostFd(::openat(place.directory.Get(), place.entry.c_str(),
                              flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (opened.fd.Get() < 0) {
    opened.error = DosErrorFromErrno(errno);
  } else if (::fstat(opened.fd.Get(), &status) != 0 || !allowed(status)) {
    opened.fd = HostFd();
    opened.error = kDosErrorAccessDenied;
  }
  return opened;
}

}  // namespace

DosFiles::DosFiles(Machine& machine)
    : memory_(machine.Memory()), currentDirectory_(machine.Config().currentDirectory) {}

DosFiles::~DosFiles() {
  for (OpenFile& file : files_)
    if (file.fd >= 0) ::close(file.fd);
}

DosFiles::OpenFile* DosFiles::Find(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kHandleLimit || files_[handle].fd < 0) return nullptr;
  return &files_[handle];
}

int DosFiles::OpenCount() const {
  int count = 0;
  for (const OpenFile& file : files_) count += file.fd >= 0;
  return count;
}

bool DosFiles::HandleFree() const { return OpenCount() < kHandleLimit - kFirstHandle; }

DosFileResult DosFiles::Bind(int fd, uint8_t accessMode) {
  for (uint16_t handle = kFirstHandle; handle < kHandleLimit; ++handle) {
    if (files_[handle].fd >= 0) continue;
    files_[handle] = {fd, accessMode};
    return {true, handle, 0};
  }
  ::close(fd);
  return Failure(kDosErrorTooManyOpenFiles);
}

DosFileResult DosFiles::Open(std::string_view name, uint8_t accessMode) {
  const uint8_t mode = accessMode & 0x07;
  if (mode > 2) return Failure(kDosErrorInvalidAccessCode);
  const Place place = Resolve(currentDirectory_, name, kDosErrorFileNotFound);
  if (place.error != 0) return Failure(place.error);
  if (!HandleFree()) return Failure(kDosErrorTooManyOpenFiles);
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  Opened opened = OpenExisting(place, kFlags[mode], mode != 0);
  if (opened.error != 0) return Failure(opened.error);
  return Bind(opened.fd.Release(), mode);
}

DosFileResult DosFiles::Create(std::string_view name) {
  const Place place = Resolve(currentDirectory_, name, kDosErrorPathNotFound);
  if (place.error != 0) return Failure(place.error);
  // No file is cut short for a handle that is not there.
  if (!HandleFree()) return Failure(kDosErrorTooManyOpenFiles);
  HostFd fd(::openat(place.directory.Get(), place.entry.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.Get() < 0 && errno == EEXIST) {
    // Something has the name already: only a writable plain file is emptied and reused.
    Opened opened = OpenExisting(place, O_RDWR, true);
    if (opened.error != 0) return Failure(opened.error);
    if (::ftruncate(opened.fd.Get(), 0) != 0) return Failure(kDosErrorAccessDenied);
    fd = std::move(opened.fd);
  }
  if (fd.Get() < 0) return Failure(DosErrorFromErrno(errno));
  return Bind(fd.Release(), 2);
}

DosFileResult DosFiles::ReadInto(OpenFile& file, std::span<uint8_t> destination) {
  if (file.accessMode == 1) return Failure(kDosErrorAccessDenied);
  size_t done = 0;
  while (done < destination.size()) {
    const ssize_t got = ::read(file.fd, destination.data() + done, destination.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure(kDosErrorAccessDenied);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return {true, static_cast<uint32_t>(done), 0};
}

DosFileResult DosFiles::Read(uint16_t handle, uint32_t linear, uint16_t count) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Failure(kDosErrorInvalidHandle);
  std::vector<uint8_t> buffer(count);
  const DosFileResult result = ReadInto(*file, buffer);
  if (result.ok) memory_.CopyIn(linear, std::span<const uint8_t>(buffer.data(), result.value));
  return result;
}

DosFileResult DosFiles::ReadHost(uint16_t handle, std::span<uint8_t> destination) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Failure(kDosErrorInvalidHandle);
  return ReadInto(*file, destination.first(std::min<size_t>(destination.size(), 0xFFFF)));
}

DosFileResult DosFiles::Write(uint16_t handle, uint32_t linear, uint16_t count) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Failure(kDosErrorInvalidHandle);
  if (file->accessMode == 0) return Failure(kDosErrorAccessDenied);
  if (count == 0) {
    // Writing nothing cuts the file at the current position.
    const off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(file->fd, at) != 0) return Failure(kDosErrorAccessDenied);
    return {true, 0, 0};
  }
  std::vector<uint8_t> buffer(count);
  memory_.CopyOut(linear, buffer);
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t put = ::write(file->fd, buffer.data() + done, buffer.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A full disk, a file grown past what the host allows, a failing disk: the count tells
    // how far the write got.
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return {true, static_cast<uint32_t>(done), 0};
}

DosFileResult DosFiles::Seek(uint16_t handle, uint32_t position) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Failure(kDosErrorInvalidHandle);
  const off_t at = ::lseek(file->fd, static_cast<off_t>(position), SEEK_SET);
  if (at < 0) return Failure(kDosErrorAccessDenied);
  return {true, static_cast<uint32_t>(at), 0};
}

DosFileResult DosFiles::Close(uint16_t handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Failure(kDosErrorInvalidHandle);
  // The descriptor is gone whatever close answers; a failure means written data was lost.
  const int closed = ::close(file->fd);
  *file = OpenFile{};
  if (closed != 0 && errno != EINTR) return Failure(kDosErrorWriteFault);
  return {true, 0, 0};
}

DosFileResult DosFiles::Delete(std::string_view name) {
  const Place place = Resolve(currentDirectory_, name, kDosErrorFileNotFound);
  if (place.error != 0) return Failure(place.error);
  struct stat status {};
  if (::fstatat(place.directory.Get(), place.entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return Failure(DosErrorFromErrno(errno));
  if (!Reachable(status, true)) return Failure(kDosErrorAccessDenied);
  // Removing an entry never follows a link, so a swap after the look removes no more than it.
  if (::unlinkat(place.directory.Get(), place.entry.c_str(), 0) != 0)
    return Failure(DosErrorFromErrno(errno));
  return {true, 0, 0};
}

}  // namespace zorvan::machine
