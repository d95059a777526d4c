#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine_config.h"

namespace zorvan::machine {

class Machine;

// The running program as DOS started it: the contents of its environment block and of its
// program segment prefix (in the blocks DOS memory laid out for it), and the shell's prompt line
// it was started from.
class DosProcess {
 public:
  explicit DosProcess(Machine& machine);

  uint16_t PrefixSegment() const;
  uint16_t EnvironmentSegment() const;  // the word at PSP:2Ch
  // The program's heap; nothing in the program allocates from it.
  uint32_t HeapBytes() const;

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
