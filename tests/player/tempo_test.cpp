#include "player/gus/tempo.h"

#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

TEST(TempoToIncrement, TicksPerSecondAsAPhaseIncrement) {
  struct Case {
    uint8_t tempo;
    uint8_t tempoMode;
    uint16_t rate;
    uint32_t increment;
  };
  const Case cases[] = {
      {125, 0, 1250, 0x0A3D70A3},
      {125, 0, 1000, 0x0CCCCCCC},
      {125, 1, 1250, 0x0A3D70A3},
      {127, 1, 1000, 0x0CCCCCCC},  // 50 ticks a second
      {127, 0, 1000, 0x0D0E5604},  // 51
      {0, 0, 1250, 0},
  };
  machine::Machine machine;
  platform::Platform platform{machine};
  auto player = std::make_unique<Player>(platform);
  for (const Case& c : cases) {
    player->song.tempoMode = c.tempoMode;
    player->gus.InterruptRate = c.rate;
    TempoToIncrement(*player, c.tempo);
    EXPECT_EQ(player->gus.TickIncrement, c.increment) << int{c.tempo} << " " << c.rate;
  }
}

}  // namespace
}  // namespace zorvan::player
