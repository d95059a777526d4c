#include "player/gus/tempo.h"

#include "player/player.h"

namespace zorvan::player {

void TempoToIncrement(Player& player, uint8_t tempo) {
  GusState& gus = player.gus;
  const uint32_t rate = gus.InterruptRate;
  if (rate == 0) {  // no interrupt rate yet: no ticks
    gus.TickIncrement = 0;
    return;
  }
  if (player.rules.exactTickRate) {
    // tempo / 2.5 ticks a second with its fraction; below the interrupt rate for every tempo.
    gus.TickIncrement = static_cast<uint32_t>((uint64_t{tempo} * 2 << 32) / (uint64_t{rate} * 5));
    return;
  }
  const uint32_t ticksPerSecond =
      player.song.tempoMode == 1 ? uint32_t{tempo} * 2 / 5 : uint32_t{tempo} * 64 / 159;
  // Two 16-bit long divisions: ticksPerSecond * 2^32 / rate.
  const uint32_t dividend = ticksPerSecond << 16;
  const uint32_t high = dividend / rate;
  const uint32_t low = ((dividend % rate) << 16) / rate;
  gus.TickIncrement = (high << 16) | (low & 0xFFFF);
}

}  // namespace zorvan::player
