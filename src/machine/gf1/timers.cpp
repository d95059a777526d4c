#include "machine/gf1/timers.h"

namespace zorvan::machine::gf1 {

bool Gf1Timer::RunExpiries(TimeNs now, bool interruptEnabled) {
  bool fired = false;
  while (running && nextNs <= now) {
    fired = true;
    if (!masked) expired = true;
    if (interruptEnabled) interrupt = true;
    // The count is reloaded at every expiry, so a new count takes effect from the next period.
    nextNs += PeriodNs();
  }
  return fired;
}

}  // namespace zorvan::machine::gf1
