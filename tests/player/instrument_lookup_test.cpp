// The instrument and sample a row start takes, and what a missing one does.

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "player/engine/row_start.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

struct LookupRig : EngineRig {
  LookupRig() {
    song.initialSpeed = 1;
    SampleRecord quiet = PlainSample(20);
    quiet.cardStart = 0x8000;
    AddSampleInstrument(PlainSample(50));
    AddSampleInstrument(quiet);
  }
};

TEST(InstrumentLookup, MissingInstrumentPutsThePreviousBackAndSilences) {
  LookupRig rig;
  rig.AddPattern({{{0, Note(kC4, 1)}}, {{0, Note(kC4, 9)}}, {{0, Note(kC4, kNoInstrument)}}}, 4);
  rig.Start();
  rig.Ticks(1);
  EXPECT_EQ(rig.Ch(0).volume, 20);
  EXPECT_EQ(rig.Ch(0).voiceStart, 0x8000u);
  rig.Ticks(1);  // instrument 9 does not exist
  EXPECT_EQ(rig.Ch(0).instrument, 1);
  EXPECT_EQ(rig.Ch(0).volume, 0);
  EXPECT_EQ(rig.Ch(0).voiceStart, 0u);
  EXPECT_EQ(rig.Ch(0).voiceAction, 2);  // the note still restarts the voice, silent
  rig.Ticks(1);                         // a note alone looks the restored instrument up again
  EXPECT_EQ(rig.Ch(0).voiceStart, 0x8000u);
  EXPECT_EQ(rig.Ch(0).periodScale, 4096u);
}

TEST(InstrumentLookup, KeyMapSlotBeyondTheSamplesSilences) {
  LookupRig rig;
  rig.song.format = ModuleFormat::kXm;
  EnvelopeBlock block;
  block.keyMap.fill(0x00);
  block.keyMap[24] = 0x03;  // key 48 (C-4) names sample 3 of 1; key 49 sample 0
  rig.AddEnvelopeInstrument(block, EngineRig::PlainSample(40));
  rig.AddPattern({{{0, Note(0x41, 2)}}, {{0, Note(kC4, 2)}}}, 4);
  rig.Start();
  rig.Ticks(1);
  EXPECT_EQ(rig.Ch(0).sampleSlot, 0);
  EXPECT_EQ(rig.Ch(0).volume, 40);
  rig.Ticks(1);
  EXPECT_EQ(rig.Ch(0).sampleSlot, 3);
  EXPECT_EQ(rig.Ch(0).volume, 0);
  EXPECT_EQ(rig.Ch(0).voiceStart, 0u);
  EXPECT_FALSE(HasPlayableSample(rig.player, rig.Ch(0)));
}

TEST(InstrumentLookup, ToneportamentoKeepsTheSampleWhereTheSongSaysSo) {
  for (uint8_t keeps : {0, 1}) {
    SCOPED_TRACE(int{keeps});
    LookupRig rig;
    rig.song.portaKeepsSample = keeps;
    rig.AddPattern(
        {{{0, Note(kC4, 0, effect::SetVolume, 10)}}, {{0, Note(0x44, 1, effect::TonePorta, 0x10)}}}, 4);
    rig.Start();
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).voiceStart, keeps ? 0x1000u : 0x8000u);
    EXPECT_EQ(rig.Ch(0).volume, keeps ? 50 : 20);
  }
}

TEST(EffectMemory, ZeroParametersReuseTheLastOne) {
  LookupRig rig;
  rig.song.initialSpeed = 3;
  rig.AddPattern({{{0, Note(kC4, 0, effect::VolumeSlide, 0x04)}},
                  {{0, Effect(effect::VolumeSlide, 0x00)}},
                  {{0, Effect(effect::FineVolumeUp, 0x00, 0x60)}}},
                 4);
  rig.StartAndPlayFirstRow();
  rig.Ticks(2);
  EXPECT_EQ(rig.Ch(0).volume, 42);
  rig.Ticks(3);  // A00 slides down by 4 again
  EXPECT_EQ(rig.Ch(0).effectParam, 0x04);
  EXPECT_EQ(rig.Ch(0).volume, 34);
  rig.Ticks(1);  // volume column 60h first takes the memory, then fine volume up uses it too
  EXPECT_EQ(rig.Ch(0).effectParam, 0x04);
  EXPECT_EQ(rig.Ch(0).volume, 38);
}

TEST(PatternBreak, RepeatedByAPatternDelayKeepsTheRowItWasEnteredWith) {
  LookupRig rig;
  rig.song.initialSpeed = 2;
  rig.AddPattern({{{0, Effect(effect::PatternBreak, 5)}}}, 8);
  rig.AddPattern(
      {{}, {}, {}, {}, {}, {{0, Effect(effect::PatternBreak, 9)}, {1, Effect(effect::PatternDelay, 2)}}}, 16);
  rig.song.channelCount = 2;
  rig.Start();
  std::vector<std::pair<int, int>> rows;
  for (int tick = 0; tick < 14; ++tick) {
    const uint16_t before = rig.engine.tickCountdown;
    rig.Ticks(1);
    if (before == 1) rows.emplace_back(rig.engine.orderToDecode, rig.engine.decodedRow);
  }
  // Order 1 was entered at row 5 by the first break; its break on row 5, repeated by the delay,
  // breaks to row 5 again instead of 9 (and from the last order to order 0).
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 0}, {1, 5}, {1, 5}, {1, 5}, {0, 5}, {0, 6}, {0, 7}}));
}

}  // namespace
}  // namespace zorvan::player::test
