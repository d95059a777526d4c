#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace zorvan::machine {

// A device on the I/O bus. The bus brings the device up to the current virtual time before every
// access, so a device only has to render or count from its last time to `now`.
class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual void AdvanceTo(TimeNs now) { (void)now; }
  virtual uint8_t Read8(uint16_t port) = 0;
  // True when reading `port` now would give `value` and change nothing, and so would every read
  // until a device event or a write comes: a busy loop's further reads may then be skipped
  // (Machine::IdlePolls).
  virtual bool ReadsStandAt(uint16_t port, uint8_t value) const {
    (void)port;
    (void)value;
    return false;
  }
  virtual void Write8(uint16_t port, uint8_t value) = 0;
  // 16-bit accesses default to two byte accesses, low byte at the port, high byte at port + 1.
  virtual uint16_t Read16(uint16_t port);
  virtual void Write16(uint16_t port, uint16_t value);
};

// A device that does something by itself at a known virtual time (a timer firing, the retrace
// starting). The machine asks every scheduled device for its next event while the clock runs
// and brings it there, so interrupts are raised at the right moment even while nothing touches
// the device's ports. The machine keeps the earliest of those times rather than asking on every
// access: a device whose next event moves earlier anywhere but in its own AdvanceTo (a port
// write, a call from the frontend) tells it with Machine::NoteDeviceEvent.
class ScheduledDevice {
 public:
  virtual ~ScheduledDevice() = default;
  virtual TimeNs NextEventNs() const = 0;
  virtual void AdvanceTo(TimeNs now) = 0;
};

}  // namespace zorvan::machine
