// The MOD and S3M trackers' switches against the intro's behaviour, on small songs built in code.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "player/engine/effects.h"
#include "player/engine/play_rules.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

// The ticks after the first row's first (1, 2, ...) on which channel 0 starts its voice.
std::vector<int> VoiceStarts(EngineRig& rig, int ticks) {
  std::vector<int> starts;
  for (int tick = 1; tick <= ticks; ++tick) {
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    if (rig.Ch(0).voiceAction == 2) starts.push_back(tick);
  }
  return starts;
}

// ED1 on a row that EE2 plays three times, at speed 3.
TEST(ModS3mRules, NoteDelayOnEveryRepeatStartsTheNoteInEachRepetition) {
  for (const bool everyRepeat : {false, true}) {
    SCOPED_TRACE(everyRepeat);
    EngineRig rig;
    rig.player.rules = {.noteDelayOnEveryRepeat = everyRepeat};
    rig.song.initialSpeed = 3;
    rig.song.channelCount = 2;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::NoteDelay, 1)}, {1, Effect(effect::PatternDelay, 2)}}});
    rig.StartAndPlayFirstRow();
    const std::vector<int> expected = everyRepeat ? std::vector<int>{1, 4, 7} : std::vector<int>{1};
    EXPECT_EQ(VoiceStarts(rig, 8), expected);
  }
}

}  // namespace
}  // namespace zorvan::player::test
