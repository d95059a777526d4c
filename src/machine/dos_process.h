#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine_config.h"

namespace zorvan::machine {

class Machine;

// The running program as DOS set it up: its environment block, its program segment prefix and
// the memory block it was loaded into, and the shell's prompt line it was started from.
//
// Layout of low memory: the environment block at segment 0800h (512 bytes, its memory control
// block at 07FFh), the program's block from the PSP at 0821h (control block at 0820h) for
// kProgramParagraphs; conventional memory above ProgramEndSegment() is free for DOS to hand out.
class DosProcess {
 public:
  static constexpr uint16_t kEnvironmentSegment = 0x0800;
  static constexpr uint16_t kEnvironmentParagraphs = 0x20;
  static constexpr uint16_t kPrefixSegment = 0x0821;
  // Code, data, the 41,700-byte stack and the heap.
  static constexpr uint16_t kProgramParagraphs = 0x2800;
  static constexpr uint32_t kHeapBytes = 54'000;

  explicit DosProcess(Machine& machine);

  uint16_t PrefixSegment() const { return kPrefixSegment; }
  uint16_t EnvironmentSegment() const;  // the word at PSP:2Ch
  uint16_t ProgramEndSegment() const { return kPrefixSegment + kProgramParagraphs; }
  uint32_t HeapBytes() const { return kHeapBytes; }

  // A variable of the environment block as a program finds it (names compare exactly).
  std::optional<std::string> EnvironmentValue(std::string_view name) const;

 private:
  void BuildEnvironment();
  void BuildPrefix();
  void ShowPromptLine();

  Machine& machine_;
};

// The ULTRASND value a machine puts into its environment: the configured one, or the one that
// describes the configured card ("240,1,1,7,7" for port 240h, DMA 1, IRQ 7).
std::string UltrasndValue(const MachineConfig& config);

}  // namespace zorvan::machine
