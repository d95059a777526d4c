#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zorvan::machine {

// An interrupt service routine. Handlers are host callables; a handler that chains to the one it
// replaced simply calls the saved callable.
using InterruptHandler = std::function<void()>;

// The general and segment registers a program loads before a software interrupt or a far call to
// a driver, and reads back after it. Handlers work on the machine's copy.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t es = 0;

  uint8_t Al() const { return static_cast<uint8_t>(ax); }
  uint8_t Ah() const { return static_cast<uint8_t>(ax >> 8); }
  void SetAl(uint8_t value) { ax = static_cast<uint16_t>((ax & 0xFF00) | value); }
  void SetBl(uint8_t value) { bx = static_cast<uint16_t>((bx & 0xFF00) | value); }
};

// What the system code sees of the processor: the interrupt flag, the registers of the call under
// way and the 256-entry vector table.
struct Cpu {
  bool interruptFlag = true;
  Registers registers{};
  // Each handler where it stays while it runs: one that replaces a running vector's handler (its
  // own, say) puts the old one in `retired`, which is let go once no handler runs any more.
  std::array<std::unique_ptr<InterruptHandler>, 256> vectors{};
  std::vector<std::unique_ptr<InterruptHandler>> retired;
  int interruptDepth = 0;  // > 0 while a handler runs
};

}  // namespace zorvan::machine
