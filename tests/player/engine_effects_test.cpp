// Effects as the engine state shows them, tick by tick, on small songs built in code.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "player/engine/pitch.h"
#include "player/engine/tables.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

struct EffectRig : EngineRig {
  // One channel, one instrument, the rows given; the first row has been played.
  void Play(const std::vector<Row>& rows, uint8_t speed = 6) {
    song.initialSpeed = speed;
    AddSampleInstrument(PlainSample());
    AddPattern(rows);
    StartAndPlayFirstRow();
  }
  uint16_t Frequency(int semitone, int octave) {
    return CardFrequency(332528, NotePeriod(4096, semitone, octave));
  }
};

struct EffectFixture : ::testing::Test, EffectRig {};

TEST_F(EffectFixture, ArpeggioCyclesBaseThenYThenX) {
  Play({{{0, Note(kC4, 0, effect::Arpeggio, 0x47)}},
        {{0, Note(0x44, 0, effect::Arpeggio, 0x00)}}});
  const std::array<uint16_t, 3> expected = {Frequency(0, 4), Frequency(7, 4), Frequency(4, 4)};
  EXPECT_EQ(Ch(0).arpeggioFrequency, expected);
  std::vector<uint16_t> steps = {Ch(0).arpeggioStep};
  for (int t = 0; t < 5; ++t) {
    Ticks(1);
    steps.push_back(Ch(0).arpeggioStep);
  }
  EXPECT_EQ(steps, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
  Ticks(1);  // row 1: a new note E-4 with arpeggio 00h keeps the last three pitches
  EXPECT_EQ(Ch(0).arpeggioActive, 1);
  EXPECT_EQ(Ch(0).arpeggioFrequency, expected);
  EXPECT_EQ(Ch(0).frequency, Frequency(4, 4));
}

TEST(EngineEffects, PortamentoUpMovesEightPerEffectTickInBothModes) {
  for (uint8_t linear : {0, 1}) {
    SCOPED_TRACE(linear);
    EffectRig rig;
    rig.song.linearFrequencies = linear;
    rig.Play({{{0, Note(kC4, 0, effect::PortaUp, 0x02)}}});
    const uint32_t period = rig.Ch(0).period;
    for (int t = 1; t <= 5; ++t) {
      rig.Ticks(1);
      if (linear) {
        EXPECT_EQ(rig.Ch(0).pitchFine, 8 * t);
        EXPECT_EQ(rig.Ch(0).pitchSemitone, 0);
      } else {
        EXPECT_EQ(rig.Ch(0).period, period - 8u * t);
      }
    }
  }
}

TEST_F(EffectFixture, TonePortamentoStopsAtTarget) {
  Play({{{0, Note(kC4)}}, {{0, Note(0x44, kNoInstrument, effect::TonePorta, 0xFF)}}});
  Ticks(6);  // row 1's own tick: only the target
  EXPECT_EQ(Ch(0).period, 1712u);
  Ticks(1);
  const uint32_t target = NotePeriod(4096, 4, 4);
  EXPECT_EQ(Ch(0).portaTarget, target);
  EXPECT_EQ(Ch(0).period, target);
  Ticks(3);
  EXPECT_EQ(Ch(0).period, target);
}

TEST_F(EffectFixture, VibratoAddsTheWaveToThatTickOnly) {
  Play({{{0, Note(kC4, 0, effect::Vibrato, 0x48)}},
        {{0, Effect(effect::Vibrato, 0x4F)}},
        {{0, Effect(effect::Vibrato, 0x40)}}});
  const uint32_t period = Ch(0).period;
  for (int k = 1; k <= 5; ++k) {
    Ticks(1);
    const int32_t delta = (kSineTable[16 * k] * 8) >> 5;
    EXPECT_EQ(Ch(0).vibratoFrequency, CardFrequency(332528, period + delta)) << k;
    EXPECT_EQ(Ch(0).period, period) << k;
  }
  Ticks(6);
  EXPECT_EQ(Ch(0).vibratoDepth, 15);
  EXPECT_EQ(Ch(0).vibratoStep, 16);
  EXPECT_EQ(Ch(0).vibratoDepth, 15);
}

TEST_F(EffectFixture, TremoloClipsAt64AndTremolo40hZeroesDepth) {
  Play({{{0, Note(kC4, 0, effect::Tremolo, 0x8F, 60)}}, {{0, Effect(effect::Tremolo, 0x40)}}}, 6);
  int highest = 0;
  for (int t = 0; t < 5; ++t) {
    Ticks(1);
    highest = std::max<int>(highest, Ch(0).volume);
    EXPECT_EQ(Ch(0).baseVolume, 60);
  }
  EXPECT_EQ(highest, 64);
  Ticks(1);
  EXPECT_EQ(Ch(0).tremoloStep, 16);
  EXPECT_EQ(Ch(0).tremoloDepth, 0);
}

TEST_F(EffectFixture, RetriggerRestartsEveryThirdTickRaisingTheVolume) {
  Play({{{0, Note(kC4, 0, effect::Retrigger, 0x93, 32)}},
        {{0, Effect(effect::Retrigger, 0x93)}},
        {{0, Effect(effect::Retrigger, 0x93)}}});
  Ch(0).voiceAction = 0;
  std::vector<int> restarts;
  std::vector<int> volumes;
  for (int t = 1; t < 18; ++t) {
    Ticks(1);
    if (Ch(0).voiceAction == 2) {
      restarts.push_back(t);
      volumes.push_back(Ch(0).volume);
    }
    Ch(0).voiceAction = 0;
  }
  EXPECT_EQ(restarts, (std::vector<int>{3, 6, 9, 12, 15}));
  EXPECT_EQ(volumes, (std::vector<int>{33, 34, 35, 36, 37}));
}

TEST(EngineEffects, VolumeEffectsByTick) {
  struct Case {
    const char* name;
    RowCell cell;
    std::vector<int> volumes;  // row tick, then effect ticks 1..5
  };
  const Case cases[] = {
      {"note cut EC3", Note(kC4, 0, effect::NoteCut, 3), {64, 64, 64, 0, 0, 0}},
      {"note delay ED2 with volume 20h", Note(kC4, 0, effect::NoteDelay, 2, 0x20),
       {0, 0, 32, 32, 32, 32}},
      {"volume slide down 2", Note(kC4, 0, effect::VolumeSlide, 0x02), {64, 62, 60, 58, 56, 54}},
      {"volume column slide down 2", Note(kC4, 0, effect::None, 0, 0x52), {64, 62, 60, 58, 56, 54}},
      {"fine volume down 4", Note(kC4, 0, effect::FineVolumeDown, 4), {60, 60, 60, 60, 60, 60}},
      {"set volume 7", Note(kC4, 0, effect::SetVolume, 7), {7, 7, 7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRig rig;
    rig.Play({{{0, c.cell}}});
    std::vector<int> volumes = {rig.Ch(0).volume};
    for (int t = 0; t < 5; ++t) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes);
  }
}

TEST_F(EffectFixture, NoteDelayStartsOnItsTick) {
  Play({{{0, Note(kC4, 0, effect::NoteDelay, 2, 0x20)}}});
  Ch(0).voiceAction = 0;
  Ticks(1);
  EXPECT_EQ(Ch(0).voiceAction, 0);
  Ticks(1);
  EXPECT_EQ(Ch(0).voiceAction, 2);
  EXPECT_EQ(Ch(0).period, 1712u);
  EXPECT_EQ(Ch(0).vibratoPos, 0x80);
}

TEST_F(EffectFixture, TremorAlternatesOnAndOffTicks) {
  Play({{{0, Note(kC4, 0, effect::Tremor, 0x23, 40)}}}, 12);
  std::vector<int> volumes;
  for (int t = 0; t < 10; ++t) {
    Ticks(1);
    volumes.push_back(Ch(0).volume);
  }
  EXPECT_EQ(volumes, (std::vector<int>{40, 40, 0, 0, 0, 40, 40, 0, 0, 0}));
}

TEST_F(EffectFixture, RowStartSettings) {
  song.defaultChannelPanning[0] = kPanLeft;
  Play({{{0, Note(kC4, 0, effect::SetFinetune, 8)}},
        {{0, Effect(effect::SetTempo, 0x20)}},
        {{0, Effect(effect::SetTempo, 0x21)}},
        {{0, Effect(effect::SetGlobalVolume, 32)}},
        {{0, Volume(0xB8)}}});
  EXPECT_EQ(Ch(0).periodScale, 4339u);
  EXPECT_EQ(Ch(0).period, 1712u);  // the note was pitched with the old scale
  Ticks(6);
  EXPECT_EQ(engine.tempo, 125);
  Ticks(6);
  EXPECT_EQ(engine.tempo, 33);
  Ticks(6);
  EXPECT_EQ(engine.globalVolume, 32);
  EXPECT_EQ(Ch(0).volumeLevel, 128);
  Ticks(6);
  EXPECT_EQ(Ch(0).panning, 128);
}

TEST_F(EffectFixture, VolumeColumnPanningSlideLeft) {
  Play({{{0, Note(kC4, 0, effect::SetPanning, 100)}}, {{0, Volume(0xC3)}}});
  Ticks(1);
  EXPECT_EQ(Ch(0).panning, 100);
  Ticks(5);
  EXPECT_EQ(Ch(0).panning, 100);
  Ticks(2);
  EXPECT_EQ(Ch(0).panning, 94);
}

TEST_F(EffectFixture, SampleOffsetOnlyWithANote) {
  song.offsetPastEndStops = 1;
  Play({{{0, Note(kC4, 0, effect::SampleOffset, 0x10)}},
        {{0, Effect(effect::SampleOffset, 0x20)}},
        {{0, Note(kC4, 0, effect::SampleOffset, 0xFF)}}});
  EXPECT_EQ(Ch(0).pendingOffset, 0x1000);
  Ch(0).pendingOffset = 0;
  Ticks(6);
  EXPECT_EQ(Ch(0).pendingOffset, 0);
  Ticks(6);  // past the sample's end: the note stops instead of starting
  EXPECT_EQ(Ch(0).pendingOffset, 0);
  EXPECT_EQ(Ch(0).voiceAction, 1);
}

}  // namespace
}  // namespace zorvan::player::test
