#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zorvan::machine {

class Machine;
class AddressSpace;

// DOS error codes of the file functions.
inline constexpr uint16_t kDosErrorFileNotFound = 2;
inline constexpr uint16_t kDosErrorPathNotFound = 3;
inline constexpr uint16_t kDosErrorTooManyOpenFiles = 4;
inline constexpr uint16_t kDosErrorAccessDenied = 5;
inline constexpr uint16_t kDosErrorInvalidHandle = 6;
inline constexpr uint16_t kDosErrorInvalidAccessCode = 12;
inline constexpr uint16_t kDosErrorWriteFault = 29;

// One result of a file call: the value (handle, byte count, low word of a position) on success,
// the DOS error code on failure.
struct DosFileResult {
  bool ok = false;
  uint32_t value = 0;
  uint16_t error = 0;
};

// DOS file services on host files. A name is a DOS path relative to the machine's current
// directory (MachineConfig::currentDirectory, else the process's), with '\\' or '/' between its
// parts. The machine's disk is that directory and nothing else: a name with a drive, a leading
// separator or a ".." part is refused with "path not found" (3), and so is a path through a
// link or anything but a directory. The files reached are plain files only: a link, a directory,
// a pipe or a device under the name gives "access denied" (5), as does writing, creating or
// deleting a file without write bits (the read-only attribute), even for a superuser the host
// would let through, and so is writing or creating over a file with another name besides this
// one (a hard link: the data would reach that other file). Handles 0..4 are the standard devices and are not backed here; files get
// handles 5..19 as DOS gives them to one program. Data moves between the file and the emulated
// address space, wrapping at 1 MB like every access to it.
class DosFiles {
 public:
  static constexpr uint16_t kFirstHandle = 5;
  static constexpr uint16_t kHandleLimit = 20;

  explicit DosFiles(Machine& machine);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  DosFileResult Open(std::string_view name, uint8_t accessMode);            // 3Dh
  DosFileResult Create(std::string_view name);                              // 3Ch
  DosFileResult Read(uint16_t handle, uint32_t linear, uint16_t count);     // 3Fh
  DosFileResult ReadHost(uint16_t handle, std::span<uint8_t> destination);  // 3Fh, count <= 65535
  // 40h; 0 truncates. A full disk (or a write the host refuses) ends the write early: the value is
  // the count that reached the file, as DOS tells it.
  DosFileResult Write(uint16_t handle, uint32_t linear, uint16_t count);
  DosFileResult Seek(uint16_t handle, uint32_t position);  // 42h, from the start
  // 3Eh; the handle is free afterwards, and data the host could not keep gives a write fault (29).
  DosFileResult Close(uint16_t handle);
  DosFileResult Delete(std::string_view name);  // 41h
  int OpenCount() const;
  // The host moves the machine to another directory; open files stay open.
  void SetCurrentDirectory(std::string hostDirectory) { currentDirectory_ = std::move(hostDirectory); }

 private:
  struct OpenFile {
    int fd = -1;
    uint8_t accessMode = 0;  // 0 read, 1 write, 2 read/write
  };
  OpenFile* Find(uint16_t handle);
  bool HandleFree() const;
  DosFileResult ReadInto(OpenFile& file, std::span<uint8_t> destination);
  DosFileResult Bind(int fd, uint8_t accessMode);

  AddressSpace& memory_;
  std::string currentDirectory_;
  std::array<OpenFile, kHandleLimit> files_{};
};

}  // namespace zorvan::machine
