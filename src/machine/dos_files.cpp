#include "machine/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return kDosErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kDosErrorTooManyOpenFiles;
    default: return kDosErrorAccessDenied;
  }
}

// A DOS name cannot hold a NUL; an empty name names nothing.
bool UsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

DosFileResult Failure(uint16_t error) { return {false, 0, error}; }

}  // namespace

DosFiles::DosFiles(Machine& machine)
    : memory_(machine.Memory()), currentDirectory_(machine.Config().currentDirectory) {}

std::string DosFiles::HostPath(std::string_view name) const {
  if (currentDirectory_.empty() || name.front() == '/') return std::string(name);
  return currentDirectory_ + "/" + std::string(name);
}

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
  if (!UsableName(name)) return Failure(kDosErrorFileNotFound);
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const std::string path = HostPath(name);
  // Without O_NONBLOCK a pipe under the name would block the open until a writer came; it is
  // refused below like every other thing that is not a plain file.
  const int fd = ::open(path.c_str(), kFlags[mode] | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure(DosErrorFromErrno(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return Failure(kDosErrorAccessDenied);  // a directory or a device is no file to DOS
  }
  return Bind(fd, mode);
}

DosFileResult DosFiles::Create(std::string_view name) {
  if (!UsableName(name)) return Failure(kDosErrorPathNotFound);
  const std::string path = HostPath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failure(DosErrorFromErrno(errno));
  return Bind(fd, 2);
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
  ::close(file->fd);
  *file = OpenFile{};
  return {true, 0, 0};
}

DosFileResult DosFiles::Delete(std::string_view name) {
  if (!UsableName(name)) return Failure(kDosErrorFileNotFound);
  const std::string path = HostPath(name);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return Failure(kDosErrorAccessDenied);
  if (::unlink(path.c_str()) != 0) return Failure(DosErrorFromErrno(errno));
  return {true, 0, 0};
}

}  // namespace zorvan::machine
