#pragma once

#include <cstdint>
#include <deque>

#include "machine/clock.h"
#include "machine/device.h"

namespace zorvan::machine {
class Machine;
}

namespace zorvan::web {

// A serial keyboard needs about a millisecond per byte.
inline constexpr machine::TimeNs kKeyByteGapNs = machine::kNsPerMs;

// Keyboard bytes from the page, sent to the keyboard controller one at a time and at least
// kKeyByteGapNs apart. The controller latches a single byte, and the page hands over everything
// that happened during one animation frame at one virtual instant: a key tapped within a frame
// must still give the program its make code before the break code replaces it.
class KeyQueue final : public machine::ScheduledDevice {
 public:
  explicit KeyQueue(machine::Machine& machine) : machine_(machine) {}

  // A make code, or a break code (bit 7 set).
  void Push(uint8_t code) { waiting_.push_back(code); }

  machine::TimeNs NextEventNs() const override;
  void AdvanceTo(machine::TimeNs now) override;

 private:
  machine::Machine& machine_;
  std::deque<uint8_t> waiting_;
  machine::TimeNs lastSentNs_ = -kKeyByteGapNs;
};

}  // namespace zorvan::web
