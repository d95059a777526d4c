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
  // the usual case, a call on every port access with nothing due.
  bool AdvanceTo(TimeNs now, bool interruptEnabled) {
    return running && nextNs <= now && RunExpiries(now, interruptEnabled);
  }

 private:
  bool RunExpiries(TimeNs now, bool interruptEnabled);
};

}  // namespace zorvan::machine::gf1
