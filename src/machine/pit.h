#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/device.h"

namespace zorvan::machine {

class Machine;

// The PC timer's input clock, 1.193182 MHz.
inline constexpr int64_t kPitInputHz = 1'193'182;
// Channel 0 of the 8254 programmable interval timer on ports 40h-43h, its output wired to IRQ 0.
// Modes 2 (rate generator) and 3 (square wave: the output high for the first half of each period,
// low for the second) repeat; mode 0 fires once at terminal count. A divisor of 0 counts 65536.
// Channels 1 and 2 (refresh, speaker) are accepted and ignored.
//
// The constructor also installs the BIOS's own handler on vector 8: it counts the time of day at
// 0040:006C, sets the midnight flag at 0040:0070 when the count wraps, calls INT 1Ch and ends the
// interrupt. The BIOS leaves the channel in mode 3 with divisor 65536 (18.2 Hz).
class Pit final : public IoDevice, public ScheduledDevice {
 public:
  explicit Pit(Machine& machine);

  uint8_t Read8(uint16_t port) override;
  void Write8(uint16_t port, uint8_t value) override;

  TimeNs NextEventNs() const override { return nextEdgeNs_; }
  void AdvanceTo(TimeNs now) override;

  uint32_t Divisor() const { return divisor_ == 0 ? 65536u : divisor_; }
  uint8_t Mode() const { return mode_; }

 private:
  void WritePort(uint16_t port, uint8_t value);
  // Time of input tick `tick` counted from the last (re)start of the counter.
  TimeNs TickTimeNs(int64_t tick) const;
  int64_t TicksSinceStart(TimeNs now) const;
  void SetOutput(bool high);
  void Restart(TimeNs now);
  void ScheduleNextEdge();
  uint16_t CurrentCount(TimeNs now) const;

  Machine& machine_;
  uint8_t mode_ = 3;
  uint8_t accessMode_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool writeHighNext_ = false;
  bool readHighNext_ = false;
  uint16_t latchedCount_ = 0;
  bool countLatched_ = false;
  uint16_t pendingLow_ = 0;
  uint32_t divisor_ = 0;  // as written; 0 means 65536
  bool counting_ = false;
  bool output_ = false;
  TimeNs startNs_ = 0;
  int64_t nextEdgeTick_ = 0;  // input tick of the next output change, from startNs_
  TimeNs nextEdgeNs_ = kNever;
};

}  // namespace zorvan::machine
