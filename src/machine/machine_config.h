#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/clock.h"

namespace zorvan::machine {

// The card's mixer loops, fastest first.
enum class GusMixer : uint8_t { kFastest, kAvx2, kScalar };

// How one emulated PC is put together. Frontends and tests fill this in; the machine never
// reads the host's environment or clock itself.
struct MachineConfig {
  // Cost of one ISA bus access (a port read or write) in virtual time.
  TimeNs ioAccessNs = 1'000;

  // The wavetable card: base port, DMA channel, interrupt line and installed memory.
  uint16_t gusPort = 0x240;
  uint8_t gusDma = 1;
  uint8_t gusIrq = 7;
  uint32_t gusDramKb = 1024;
  // The card mixes with the fastest loop the processor runs (they all give the same bytes), or
  // with no faster one than named (tests and benchmarks set them side by side).
  GusMixer gusMixer = GusMixer::kFastest;

  // The extended-memory driver: whether one is loaded, and the extended memory it manages (the
  // free memory of a 16 MB machine: 15 MB above the first megabyte less the 64 KB high memory
  // area). It reports at most 65535 KB.
  bool xmsPresent = true;
  uint32_t xmsKb = 15296;

  // Value of ULTRASND in the DOS environment. Empty means "derive it from the card settings"
  // (240,1,1,7,7 for the defaults); nullopt-like absence is expressed by ultrasndPresent = false.
  std::string ultrasnd;
  bool ultrasndPresent = true;

  // The command line shown at the DOS prompt the machine boots to, and the program's name.
  std::string commandLine = "ZORVAN";

  // BIOS time of day at power-on, in seconds since midnight (0..86399).
  uint32_t timeOfDaySeconds = 12 * 3600;

  // The emulated processor's pace. One Escape poll of the intro's busy waits (the port read and
  // the loop around it) costs escapePollNs in all; `speed` divides the program's own waits
  // (millisecond delays, modelled CPU work). Frontends scale all three for --speed.
  TimeNs escapePollNs = 2'000;
  double speed = 1.0;

  // The host folder that DOS's current directory stands for: the whole of the machine's disk,
  // where every file name resolves.
  // Empty: the process's own working directory.
  std::string currentDirectory;
};

}  // namespace zorvan::machine
