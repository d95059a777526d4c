// The XM tracker's rules on small songs built in code, each switch against the intro's behaviour.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "player/engine/effects.h"
#include "player/engine/play_rules.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

// Ticks from the first row's start until row 1 starts.
int TicksOfFirstRow(EngineRig& rig) {
  int ticks = 1;
  for (; ticks < 64; ++ticks) {
    rig.Ticks(1);
    if (rig.engine.decodedRow != 0) break;
  }
  return ticks;
}

// A tick delay of 2 beside a row delay of one repeat, at speed 2: every repeat of the row is two
// ticks longer, whether or not a repeated row has a first tick of its own.
TEST(XmRules, TickDelayLengthensEveryRepeatOfItsRow) {
  const PlayRules cases[] = {{}, {.lastRowDelayWins = true, .repeatedRowHasNoFirstTick = true}};
  for (const PlayRules& rules : cases) {
    SCOPED_TRACE(rules.repeatedRowHasNoFirstTick);
    EngineRig rig;
    rig.player.rules = rules;
    rig.song.initialSpeed = 2;
    rig.song.channelCount = 2;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::TickDelay, 2)}, {1, Effect(effect::PatternDelay, 1)}}, {}});
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(TicksOfFirstRow(rig), (2 + 2) * 2);
  }
}

}  // namespace
}  // namespace zorvan::player::test
