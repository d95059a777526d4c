#include "machine/gf1/timers.h"

namespace zorvan::machine::gf1 {

void Gf1Timer::RunExpiries(TimeNs now) {
  while (nextNs <= now) nextNs += PeriodNs();
}

}  // namespace zorvan::machine::gf1
