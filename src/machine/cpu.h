#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace zorvan::machine {

// An interrupt service routine. Handlers are host callables; a handler that chains to the one it
// replaced simply calls the saved callable.
using InterruptHandler = std::function<void()>;

// What the system code sees of the processor: the interrupt flag and the 256-entry vector table.
struct Cpu {
  bool interruptFlag = true;
  std::array<InterruptHandler, 256> vectors{};
  int interruptDepth = 0;  // > 0 while a handler runs
};

}  // namespace zorvan::machine
