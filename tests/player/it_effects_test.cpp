// IT's effects in the engine: the panning slide, the panbrello, surround, the high sample offset,
// the global volume at its full range and each channel's own waveforms.

#include <vector>

#include "player/engine/play_rules.h"
#include "player/engine_fixture.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

struct ItEffectsRig : EngineRig {
  ItEffectsRig() {
    song.format = ModuleFormat::kIt;
    song.wideGlobalVolume = 1;
    song.initialGlobalVolume = 128;
    song.channelCount = 2;
    player.rules = RulesFor(ModuleFormat::kIt, RuleSet::kTracker);
    AddSampleInstrument(PlainSample());
  }
  // The pans of channel 0 on each of the next `count` ticks.
  std::vector<int> Pans(int count) {
    std::vector<int> pans;
    for (int i = 0; i < count; ++i) {
      Ticks(1);
      pans.push_back(Ch(0).outputPanning);
    }
    return pans;
  }
};

struct ItEffectsFixture : ::testing::Test, ItEffectsRig {};

TEST_F(ItEffectsFixture, PanningSlideGoesBothWaysInUnitsOfFour) {
  AddPattern({{{0, Note(kC4, 0, effect::SetPanning, 0x80)}},
              {{0, Effect(effect::ChannelPanningSlide, 0x02)}},   // right by 2 on the later ticks
              {{0, Effect(effect::ChannelPanningSlide, 0x30)}},   // left by 3
              {{0, Effect(effect::ChannelPanningSlide, 0xF4)}},   // right by 4 once
              {{0, Effect(effect::ChannelPanningSlide, 0x5F)}},   // left by 5 once
              {{0, Effect(effect::ChannelPanningSlide, 0x0F)}},   // right by 15 on the later ticks
              {{0, Effect(effect::ChannelPanningSlide, 0x23)}}},  // both ways: nothing
             8);
  song.initialSpeed = 3;
  StartAndPlayFirstRow();
  Ticks(2);
  EXPECT_EQ(Pans(3), (std::vector<int>{128, 136, 144}));
  EXPECT_EQ(Pans(3), (std::vector<int>{144, 132, 120}));
  EXPECT_EQ(Pans(3), (std::vector<int>{136, 136, 136}));
  EXPECT_EQ(Pans(3), (std::vector<int>{116, 116, 116}));
  EXPECT_EQ(Pans(3), (std::vector<int>{116, 176, 236}));
  EXPECT_EQ(Pans(3), (std::vector<int>{236, 236, 236}));
}

TEST_F(ItEffectsFixture, PanningSlideStopsAtTheSides) {
  AddPattern(
      {{{0, Note(kC4, 0, effect::SetPanning, 0xF0)}}, {{0, Effect(effect::ChannelPanningSlide, 0x0F)}}}, 2);
  song.initialSpeed = 3;
  StartAndPlayFirstRow();
  Ticks(5);
  EXPECT_EQ(Ch(0).panning, 255);
}

// Depth 8 swings by up to 64 pan steps (16 of IT's units), speed 4 goes round the wave in 64
// ticks, the row's first tick too; the swing stays after the panbrello's rows until a panning
// command, and a note starts without it.
TEST_F(ItEffectsFixture, PanbrelloSwingsAndHoldsItsOffset) {
  AddPattern({{{0, Note(kC4, 0, effect::SetPanning, 0x80)}},
              {{0, Effect(effect::Panbrello, 0x08)}},  // speed 0: the wave stands at its start
              {{0, Effect(effect::Panbrello, 0x48)}},
              {{0, Effect(effect::Panbrello, 0x00)}},  // speed and depth kept
              {},
              {{0, Effect(effect::SetPanning, 0x40)}},
              {{0, Effect(effect::Panbrello, 0x48)}},
              {{0, Note(kC4, 0)}}},
             8);
  song.initialSpeed = 4;
  StartAndPlayFirstRow();
  Ticks(3);
  EXPECT_EQ(Pans(4), (std::vector<int>{128, 128, 128, 128}));
  EXPECT_EQ(Pans(4), (std::vector<int>{128, 134, 140, 146}));
  EXPECT_EQ(Pans(4), (std::vector<int>{152, 158, 163, 168}));
  EXPECT_EQ(Pans(4), (std::vector<int>{168, 168, 168, 168}));
  EXPECT_EQ(Pans(4), (std::vector<int>{64, 64, 64, 64}));
  EXPECT_EQ(Pans(4), (std::vector<int>{109, 113, 117, 120}));
  EXPECT_EQ(Pans(1), (std::vector<int>{64}));
}

// The random waveform holds each value for `speed` ticks, across rows; ramp and square follow
// their tables.
TEST_F(ItEffectsFixture, PanbrelloWaveforms) {
  struct Case {
    uint8_t waveform;
    std::vector<int> pans;
  };
  const std::vector<Case> cases = {
      {1, {192, 190, 188, 186, 184, 182}},  // ramp down from its top
      {2, {192, 192, 192, 192, 192, 192}},  // square: the top for half the wave
  };
  for (const Case& c : cases) {
    ItEffectsRig rig;
    rig.AddPattern({{{0, Note(kC4, 0, effect::PanbrelloWaveform, c.waveform)}},
                    {{0, Effect(effect::Panbrello, 0x48)}},
                    {{0, Effect(effect::Panbrello, 0x48)}}},
                   3);
    rig.song.initialSpeed = 3;
    rig.StartAndPlayFirstRow();
    rig.Ticks(2);
    EXPECT_EQ(rig.Pans(6), c.pans) << "waveform " << int{c.waveform};
  }
  ItEffectsRig rig;
  rig.AddPattern({{{0, Note(kC4, 0, effect::PanbrelloWaveform, 3)}},
                  {{0, Effect(effect::Panbrello, 0x28)}},
                  {{0, Effect(effect::Panbrello, 0x28)}}},
                 3);
  rig.song.initialSpeed = 3;
  rig.StartAndPlayFirstRow();
  rig.Ticks(2);
  const std::vector<int> pans = rig.Pans(6);
  for (int i = 0; i < 6; i += 2) EXPECT_EQ(pans[i], pans[i + 1]) << "tick " << i;
  EXPECT_NE(pans[0], pans[2]);
}

// S91 plays the channel in the centre (the card has no surround), S90 gives it back its pan, and
// a panning command ends it.
TEST_F(ItEffectsFixture, SurroundPlaysInTheCentre) {
  AddPattern({{{0, Note(kC4, 0, effect::SetPanning, 0x20)}},
              {{0, Effect(effect::Surround, 1)}},
              {{0, Effect(effect::Surround, 0)}},
              {{0, Effect(effect::Surround, 1)}},
              {{0, Effect(effect::SetPanning, 0xE0)}}},
             5);
  song.initialSpeed = 1;
  StartAndPlayFirstRow();
  EXPECT_EQ(Pans(4), (std::vector<int>{128, 0x20, 128, 0xE0}));
}

// Under surround the panning envelope leaves the centre alone, and a note of a sample with a pan
// of its own ends the surround.
TEST_F(ItEffectsFixture, SamplePanEndsSurroundAndEnvelopesLeaveIt) {
  EnvelopeBlock block;
  block.panEnvFlags = 0x01;
  block.panEnvPointCount = 1;
  block.panEnvY = {48};  // a quarter of the way to the side the pan is nearer
  SampleRecord sample = PlainSample();
  sample.panning = 0x40;
  AddEnvelopeInstrument(block, sample);
  AddPattern({{{0, Note(kC4, 1)}}, {{0, Effect(effect::Surround, 1)}}, {{0, Note(kC4, 1)}}}, 3);
  song.initialSpeed = 1;
  StartAndPlayFirstRow();
  EXPECT_EQ(Ch(0).outputPanning, 0x60);
  EXPECT_EQ(Pans(2), (std::vector<int>{128, 0x60}));
}

// SAx adds x * 65536 points to the offsets after it; without one an offset stays below 64 K.
TEST_F(ItEffectsFixture, HighOffsetReachesPast64K) {
  SampleRecord sample = PlainSample();
  sample.length = sample.storedLength = 0x22000;
  AddSampleInstrument(sample);
  AddPattern({{{0, Note(kC4, 1, effect::SampleOffset, 0x10)}},
              {{0, Effect(effect::HighOffset, 2)}},
              {{0, Note(kC4, 1, effect::SampleOffset, 0x10)}},
              {{0, Note(kC4, 1, effect::SampleOffset, 0x30)}}},  // past the end: not taken
             4);
  song.initialSpeed = 1;
  Start();
  Ticks(1);
  EXPECT_EQ(Ch(0).pendingOffset, 0x1000u);
  Ticks(2);
  EXPECT_EQ(Ch(0).pendingOffset, 0x21000u);
  Ticks(1);
  EXPECT_EQ(Ch(0).pendingOffset, 0u);
}

TEST_F(ItEffectsFixture, GlobalVolumeCountsTo128) {
  AddPattern({{{0, Note(kC4, 0, effect::SetGlobalVolume, 0x60)}},
              {{0, Effect(effect::GlobalVolumeSlide, 0x03)}},
              {{0, Effect(effect::FineGlobalVolumeSlide, 0x50)}},
              {{0, Effect(effect::FineGlobalVolumeSlide, 0x07)}},
              {{0, Effect(effect::GlobalVolumeSlide, 0xF0)}},
              {{0, Effect(effect::GlobalVolumeSlide, 0xF0)}}},
             6);
  song.initialSpeed = 3;
  StartAndPlayFirstRow();
  EXPECT_EQ(engine.globalVolume, 0x60);
  EXPECT_EQ(Ch(0).volumeLevel, 192);  // 96 of 128
  Ticks(5);
  EXPECT_EQ(engine.globalVolume, 0x60 - 6);
  Ticks(1);
  EXPECT_EQ(engine.globalVolume, 0x60 - 1);
  Ticks(3);
  EXPECT_EQ(engine.globalVolume, 0x60 - 8);
  Ticks(5);
  EXPECT_EQ(engine.globalVolume, 0x60 - 8 + 30);
  Ticks(3);
  EXPECT_EQ(engine.globalVolume, 128);
}

// S3x on one channel changes that channel's vibrato waveform only.
TEST_F(ItEffectsFixture, EachChannelKeepsItsOwnWaveforms) {
  AddPattern({{{0, Note(kC4, 0, effect::VibratoWaveform, 2)}, {1, Note(kC4, 0)}},
              {{0, Effect(effect::Vibrato, 0x88)}, {1, Effect(effect::Vibrato, 0x88)}}},
             2);
  song.initialSpeed = 2;
  StartAndPlayFirstRow();
  Ticks(2);
  EXPECT_EQ(Ch(0).vibratoControl & 3, static_cast<int>(Waveform::Square));
  EXPECT_EQ(Ch(1).vibratoControl & 3, static_cast<int>(Waveform::Sine));
  EXPECT_EQ(engine.vibratoTable, Waveform::Sine);
  EXPECT_NE(Ch(0).periodDelta, Ch(1).periodDelta);
}

// SCx stops the note on its tick as a cut note does; the intro's rules only silence it, so that a
// later volume brings it back. Either way the channel keeps its volume for a later note.
TEST(ItEffects, NoteCutStopsTheNoteOnItsTick) {
  for (const bool stops : {true, false}) {
    SCOPED_TRACE(stops ? "stops" : "silences");
    ItEffectsRig rig;
    rig.player.rules.noteCutEffectStopsTheVoice = stops;
    rig.AddPattern({{{0, Note(kC4, 0, effect::NoteCut, 2)}}}, 1);
    rig.song.initialSpeed = 4;
    rig.StartAndPlayFirstRow();
    rig.Ch(0).voiceAction = 0;  // as the voice pass leaves it: there is no card here
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).volume, 64);
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).volume, 0);
    EXPECT_EQ(rig.Ch(0).baseVolume, 64);
    EXPECT_EQ(rig.Ch(0).voiceAction, stops ? 1 : 0);
  }
}

// The column's slides and fine slides share one memory, apart from the effects' memory.
TEST_F(ItEffectsFixture, ColumnSlidesShareTheirOwnMemory) {
  AddPattern({{{0, Note(kC4, 0, effect::None, 0, 32)}},
              {{0, Volume(0x52)}},  // down by 2 on the later ticks
              {{0, Volume(0x50)}},  // the same again
              {{0, Volume(0x80)}},  // fine up by the same 2
              {{0, Effect(effect::VolumeSlide, 0x01)}},
              {{0, Volume(0x70)}}},  // fine down by 2, not by the effect's 1
             6);
  song.initialSpeed = 3;
  StartAndPlayFirstRow();
  Ticks(5);
  EXPECT_EQ(Ch(0).volume, 28);
  Ticks(3);
  EXPECT_EQ(Ch(0).volume, 24);
  Ticks(1);
  EXPECT_EQ(Ch(0).volume, 26);
  Ticks(5);
  EXPECT_EQ(Ch(0).volume, 24);
  Ticks(1);
  EXPECT_EQ(Ch(0).volume, 22);
}

// Column bytes F0h..F9h are IT's tone portamento by its speed steps only where the song says so.
TEST(ItEffects, ColumnPortamentoBySpeedSteps) {
  struct Case {
    uint8_t steps, volume, tonePorta;
    uint16_t portaSpeed;
  };
  const Case cases[] = {{1, 0xF1, 1, 4}, {1, 0xF9, 1, 1020}, {1, 0xF0, 1, 64}, {0, 0xF1, 0, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "steps " << int{c.steps} << " byte " << int{c.volume});
    ItEffectsRig rig;
    rig.song.columnPortaSteps = c.steps;
    rig.AddPattern({{{0, Note(kC4, 0, effect::TonePorta, 16)}},
                    {{0, Note(0x50, kNoInstrument, effect::SetSpeed, 2, c.volume)}}},
                   2);
    rig.song.initialSpeed = 2;
    rig.StartAndPlayFirstRow();
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).tonePorta, c.tonePorta);
    EXPECT_EQ(rig.Ch(0).portaSpeed, c.portaSpeed);
  }
}

// Rxy swings half as deep as the other formats' tremolo, from the position the tick starts at, and
// without the old effects on the row's first tick too.
TEST(ItEffects, TremoloAtHalfDepthOnEveryTick) {
  struct Case {
    uint8_t oldEffects;
    std::vector<int> volumes;
  };
  const Case cases[] = {{0, {32, 38, 43, 46}}, {1, {32, 32, 38, 43}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldEffects ? "old effects" : "new effects");
    ItEffectsRig rig;
    rig.song.oldEffects = c.oldEffects;
    rig.AddPattern({{{0, Note(kC4, 0, effect::None, 0, 32)}}, {{0, Effect(effect::Tremolo, 0x48)}}}, 2);
    rig.song.initialSpeed = 4;
    rig.StartAndPlayFirstRow();
    rig.Ticks(3);
    std::vector<int> volumes;
    for (int i = 0; i < 4; ++i) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes);
  }
}

// Without the old effects Hxy raises the pitch first and swings on the row's first tick too; with
// them it lowers it first, from the second tick.
TEST(ItEffects, VibratoRisesFirstOnEveryTick) {
  struct Case {
    uint8_t oldEffects;
    std::vector<int> deltas;
  };
  const Case cases[] = {{0, {-24, -45, -59}}, {1, {0, 24, 45}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldEffects ? "old effects" : "new effects");
    ItEffectsRig rig;
    rig.song.oldEffects = c.oldEffects;
    rig.AddPattern({{{0, Note(kC4, 0)}}, {{0, Effect(effect::Vibrato, 0x48)}}}, 2);
    rig.song.initialSpeed = 3;
    rig.StartAndPlayFirstRow();
    rig.Ticks(2);
    std::vector<int> deltas;
    for (int i = 0; i < 3; ++i) {
      rig.Ticks(1);
      deltas.push_back(rig.Ch(0).periodDelta);
    }
    EXPECT_EQ(deltas, c.deltas);
  }
}

// Each effect keeps its own memory, but the slides up and down share one.
TEST_F(ItEffectsFixture, EffectMemoriesAndTheSharedPitchSlideMemory) {
  AddPattern({{{0, Note(kC4, 0, effect::VolumeSlide, 0x04)}},
              {{0, Effect(effect::PortaDown, 0x02)}},
              {{0, Effect(effect::VolumeSlide, 0x00)}},  // D's own 04, not E's 02
              {{0, Effect(effect::PortaUp, 0x00)}}},     // E's 02
             4);
  song.initialSpeed = 3;
  StartAndPlayFirstRow();
  Ticks(2);
  EXPECT_EQ(Ch(0).volume, 56);
  Ticks(6);
  EXPECT_EQ(Ch(0).volume, 48);
  Ticks(2);
  EXPECT_EQ(Ch(0).periodDelta, -8);
}

// Ixy counts every tick, the row's first too, on across rows: without the old effects x ticks on
// and y off, with them x + 1 and y + 1; the row after its last gives the volume back.
TEST(ItEffects, TremorCountsEveryTick) {
  struct Case {
    uint8_t oldEffects;
    std::vector<int> volumes;
  };
  const Case cases[] = {{0, {64, 64, 0, 64, 64, 0, 64}}, {1, {64, 64, 64, 0, 0, 64, 64}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldEffects ? "old effects" : "new effects");
    ItEffectsRig rig;
    rig.song.oldEffects = c.oldEffects;
    rig.AddPattern({{{0, Note(kC4, 0)}},
                    {{0, Effect(effect::Tremor, 0x21)}},
                    {{0, Effect(effect::Tremor, 0x21)}},
                    {{0, Effect(effect::Tremor, 0x21)}},
                    {}},
                   5);
    rig.song.initialSpeed = 2;
    rig.StartAndPlayFirstRow();
    rig.Ticks(1);
    std::vector<int> volumes;
    for (int i = 0; i < 7; ++i) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes);
  }
}

}  // namespace
}  // namespace zorvan::player::test
