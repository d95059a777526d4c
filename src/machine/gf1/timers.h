#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace zorvan::machine::gf1 {

// One of the card's two count-up timers: loaded with a count, it fires every 256 − count steps
// (80 µs steps for timer 1, 320 µs for timer 2) while started.
struct Gf1Timer {
  TimeNs stepNs = 0;
  uint8_t count = 0;
  bool running = false;
  bool masked = false;     // keeps the expiry out of the status at P+8
  bool expired = false;    // status flag at P+8
  bool interrupt = false;  // status flag at P+6, raised when its interrupt is enabled
  TimeNs nextNs = kNever;

  TimeNs PeriodNs() const { return (256 - TimeNs{count}) * stepNs; }
  void Start(TimeNs now) {
    if (running) return;
    running = true;
    nextNs = now + PeriodNs();
  }
  void Stop() {
    running = false;
    nextNs = kNever;
  }
  // Runs every expiry up to `now`; returns true when the timer fired at least once. Inline for
  // the usual cases: a call on every port access with nothing due, and one expiry.
  bool AdvanceTo(TimeNs now, bool interruptEnabled) {
    if (!running || nextNs > now) return false;
    if (!masked) expired = true;
    if (interruptEnabled) interrupt = true;
    // The count is reloaded at every expiry, so a new count takes effect from the next period.
    nextNs += PeriodNs();
    if (nextNs <= now) RunExpiries(now);
    return true;
  }

 private:
  // The expiries after the first, with the flags already set.
  void RunExpiries(TimeNs now);
};

}  // namespace zorvan::machine::gf1
