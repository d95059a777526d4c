#include <string>

#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::platform {

namespace {

std::string_view IoErrorText(uint16_t error) {
  switch (error) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "file access denied";
    case 6:
      return "invalid file handle";
    case 12:
      return "invalid file access code";
    case 15:
      return "invalid drive number";
    case 29:
      return "write fault";
    case 100:
      return "disk read error";
    case 101:
      return "disk write error";
    case 102:
      return "file not assigned";
    case 103:
      return "file not open";
    case 104:
      return "file not open for input";
    case 105:
      return "file not open for output";
    default:
      return "I/O error";
  }
}

}  // namespace

void Platform::EndProgram(int code) { throw ProgramExit{code}; }

void Platform::RuntimeIoError(uint16_t dosError, std::string_view fileName) {
  if (ioErrorCleanup_) {
    const std::function<void()> cleanup = std::move(ioErrorCleanup_);
    ioErrorCleanup_ = nullptr;
    cleanup();
  }
  std::string message = "Runtime error " + std::to_string(dosError) + ": ";
  message += IoErrorText(dosError);
  if (!fileName.empty()) {
    message += " (";
    message += fileName;
    message += ")";
  }
  // The report must be readable: back to text if a graphics mode is on, light grey on black,
  // on a line of its own.
  if (!machine_.Video().Mode().text) BiosSetVideoMode(0x03);
  console_.textAttribute = 0x07;
  if (CursorColumn() != 1) WriteLine();
  WriteLine(message);
  machine_.HostSide().ErrorOutput(message + "\n");
  throw ProgramExit{dosError >= 1 && dosError <= 255 ? int{dosError} : 1};
}

}  // namespace zorvan::platform
