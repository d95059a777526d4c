// Effects as the engine state shows them, tick by tick, on small songs built in code.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "player/engine/engine.h"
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
  Play({{{0, Note(kC4, 0, effect::Arpeggio, 0x47)}}, {{0, Note(0x44, 0, effect::Arpeggio, 0x00)}}});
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
        {{0, Effect(effect::Vibrato, 0x2F)}},
        {{0, Effect(effect::Vibrato, 0x40)}}});
  const uint32_t period = Ch(0).period;
  for (int k = 1; k <= 5; ++k) {
    Ticks(1);
    const int32_t delta = (kSineTable[16 * k] * 8) >> 5;
    EXPECT_EQ(Ch(0).vibratoFrequency, CardFrequency(332528, period + delta)) << k;
    EXPECT_EQ(Ch(0).period, period) << k;
  }
  Ticks(1);  // 2Fh: both nibbles set
  EXPECT_EQ(Ch(0).vibratoDepth, 15);
  EXPECT_EQ(Ch(0).vibratoStep, 8);
  Ticks(6);  // 40h: a depth of 0 keeps 15, the speed becomes 4
  EXPECT_EQ(Ch(0).vibratoDepth, 15);
  EXPECT_EQ(Ch(0).vibratoStep, 16);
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
      {"note delay ED2 with volume 20h", Note(kC4, 0, effect::NoteDelay, 2, 0x20), {0, 0, 32, 32, 32, 32}},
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
  EXPECT_EQ(Ch(0).period, 1813u);  // the note of the row plays with the new scale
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

// The pitch of a channel in its mode's unit: the period, or the linear pitch index.
int PitchOf(const Channel& channel, bool linear) {
  if (!linear) return static_cast<int>(channel.period);
  return (channel.pitchOctave * 12 + channel.pitchSemitone) * 64 + channel.pitchFine;
}

TEST(EngineEffects, TonePortamentoByTickInBothModes) {
  struct Case {
    const char* name;
    bool linear;
    RowCell portaRow;
    std::vector<int> pitches;  // every tick of the tone portamento row and the 300 row after it
  };
  constexpr uint8_t kE4 = 0x44;
  const Case cases[] = {
      {"period mode, C-4 to E-4 at 10h",
       false,
       Note(kE4, kNoInstrument, effect::TonePorta, 0x10),
       {1712, 1648, 1584, 1520, 1456, 1392, 1392, 1359, 1359, 1359, 1359, 1359}},
      {"period mode, a large speed stops at the target",
       false,
       Note(kE4, kNoInstrument, effect::TonePorta, 0xFF),
       {1712, 1359, 1359, 1359, 1359, 1359, 1359, 1359, 1359, 1359, 1359, 1359}},
      {"linear mode, C-4 to E-4 at 10h",
       true,
       Note(kE4, kNoInstrument, effect::TonePorta, 0x10),
       {3072, 3136, 3200, 3264, 3328, 3328, 3328, 3328, 3328, 3328, 3328, 3328}},
      {"period mode, no note: stays on the note played", false, Effect(effect::TonePorta, 0x10),
       std::vector<int>(12, 1712)},
      {"linear mode, no note: stays on the note played", true, Effect(effect::TonePorta, 0x10),
       std::vector<int>(12, 3072)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRig rig;
    rig.song.linearFrequencies = c.linear ? 1 : 0;
    rig.Play({{{0, Note(kC4)}}, {{0, c.portaRow}}, {{0, Effect(effect::TonePorta, 0)}}});
    rig.Ticks(5);
    std::vector<int> pitches;
    for (int t = 0; t < 12; ++t) {
      rig.Ticks(1);
      pitches.push_back(PitchOf(rig.Ch(0), c.linear));
    }
    EXPECT_EQ(pitches, c.pitches);
  }
}

// The voice hears whole semitones while the pitch itself slides on.
TEST(EngineEffects, GlissandoStepsThroughSemitones) {
  struct Case {
    bool linear;
    uint8_t speed;
    std::vector<int> pitches;  // effect ticks 1..5 of the tone portamento row
    std::vector<int> heard;    // semitone of octave 4 the voice sounds on those ticks
  };
  const Case cases[] = {
      {false, 0x10, {1648, 1584, 1520, 1456, 1392}, {1, 2, 3, 3, 4}},
      {true, 0x08, {3104, 3136, 3168, 3200, 3232}, {0, 1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linear);
    EffectRig rig;
    rig.song.linearFrequencies = c.linear ? 1 : 0;
    rig.Play({{{0, Note(kC4, 0, effect::Glissando, 1)}},
              {{0, Note(0x44, kNoInstrument, effect::TonePorta, c.speed)}}});
    rig.Ticks(6);
    std::vector<int> pitches;
    std::vector<int> heard;
    for (int t = 0; t < 5; ++t) {
      rig.Ticks(1);
      pitches.push_back(PitchOf(rig.Ch(0), c.linear));
      int semitone = -1;
      for (int s = 0; s < 12; ++s) {
        if (rig.Ch(0).frequency == rig.Frequency(s, 4)) semitone = s;
      }
      heard.push_back(semitone);
    }
    EXPECT_EQ(pitches, c.pitches);
    EXPECT_EQ(heard, c.heard);
  }
}

// A vibrato row never moves the base pitch, so a tone portamento from the volume column on it
// only bends the vibrato's frequency for that tick.
TEST(EngineEffects, VibratoWithAColumnTonePortamento) {
  for (bool linear : {false, true}) {
    SCOPED_TRACE(linear);
    EffectRig rig;
    rig.song.linearFrequencies = linear ? 1 : 0;
    rig.Play({{{0, Note(kC4)}}, {{0, Note(0x44, kNoInstrument, effect::Vibrato, 0x48, 0xE8)}}, {}});
    rig.Ticks(5);
    const int pitch = PitchOf(rig.Ch(0), linear);
    for (int t = 0; t < 12; ++t) {
      rig.Ticks(1);
      EXPECT_EQ(PitchOf(rig.Ch(0), linear), pitch) << t;
      EXPECT_EQ(rig.Ch(0).frequency, rig.Frequency(0, 4)) << t;
      if (t == 1 && !linear) {
        // C-4 to E-4 is 353 in period, less than the speed of 8 x 16 x 4: the tick's whole way.
        const int vibrato = (kSineTable[16] * 8) >> 5;
        EXPECT_EQ(rig.Ch(0).vibratoFrequency, CardFrequency(332528, NotePeriod(4096, 4, 4) + vibrato));
      }
    }
  }
}

TEST_F(EffectFixture, ArpeggioZeroWithoutAnEarlierOne) {
  Play({{{0, Note(kC4, 0, effect::Arpeggio, 0x00)}},
        {{0, Effect(effect::Arpeggio, 0x37)}},
        {{0, Effect(effect::Arpeggio, 0x00)}}});
  // No earlier arpeggio: nothing to repeat, the note sounds as it is.
  EXPECT_EQ(Ch(0).arpeggioActive, 0);
  VoiceUpdatePass(player);
  EXPECT_EQ(Ch(0).sentFrequency, Frequency(0, 4));
  Ticks(12);  // row 2 repeats row 1's pitches
  EXPECT_EQ(Ch(0).arpeggioActive, 1);
  const std::array<uint16_t, 3> expected = {Frequency(0, 4), Frequency(7, 4), Frequency(3, 4)};
  EXPECT_EQ(Ch(0).arpeggioFrequency, expected);
}

TEST_F(EffectFixture, ColumnVibratoGivesThePitchBackOnTheNextRow) {
  Play({{{0, Note(kC4, 0, effect::None, 0, 0x94)}}, {{0, Volume(0xA8)}}, {}});
  VoiceUpdatePass(player);
  Ticks(6);  // row 1: the volume column's vibrato
  EXPECT_EQ(Ch(0).vibratoMode, 2);
  for (int t = 0; t < 5; ++t) {
    Ticks(1);
    VoiceUpdatePass(player);
  }
  EXPECT_NE(Ch(0).sentFrequency, Frequency(0, 4));
  Ticks(1);  // row 2
  VoiceUpdatePass(player);
  EXPECT_EQ(Ch(0).sentFrequency, Frequency(0, 4));
}

TEST_F(EffectFixture, ColumnMemoryLeavesTheRowEffectAlone) {
  Play({{{0, Note(kC4, 0, effect::VolumeSlide, 0x20, 0x10)}}, {{0, Effect(effect::PortaDown, 0x03, 0x80)}}});
  Ticks(6);
  // The column's fine slide of 0 takes the memory (20h) for itself ...
  EXPECT_EQ(Ch(0).volume, 16 + 5 * 2 + 0x20);
  // ... and the row's portamento keeps its own parameter.
  EXPECT_EQ(Ch(0).effectParam, 0x03);
  Ticks(1);
  EXPECT_EQ(Ch(0).period, 1712u + 12);
}

TEST(EngineEffects, SampleOffsetCountsSamplePoints) {
  struct Case {
    const char* name;
    uint8_t is16Bit;
    uint8_t parameter;
    uint16_t pendingOffset;
    uint8_t voiceAction;
  };
  // The sample has 4000h bytes: 4000h points of 8-bit data, 2000h of 16-bit data.
  const Case cases[] = {
      {"8-bit, inside", 0, 0x30, 0x3000, 2},
      {"16-bit, inside", 1, 0x10, 0x1000, 2},
      {"16-bit, past the last point", 1, 0x30, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRig rig;
    rig.song.offsetPastEndStops = 1;
    SampleRecord sample = EngineRig::PlainSample();
    sample.is16Bit = c.is16Bit;
    rig.AddSampleInstrument(sample);
    rig.AddPattern({{{0, Note(kC4, 0, effect::SampleOffset, c.parameter)}}});
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(rig.Ch(0).pendingOffset, c.pendingOffset);
    EXPECT_EQ(rig.Ch(0).voiceAction, c.voiceAction);
  }
}

TEST(EngineEffects, SetEnvelopePosition) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint8_t>> volumePoints;
    uint8_t position;
    // Both envelopes right after the row tick, which has already advanced them by one tick.
    int volTick, volPoint, volValue, panTick, panPoint, panValue;
  };
  const Case cases[] = {
      {"between points", {{0, 64}, {10, 0}, {20, 64}}, 5, 6, 0, 26, 6, 0, 9},
      {"past the last point", {{0, 64}, {10, 0}, {20, 64}}, 0x30, 19, 2, 64, 20, 0, 32},
      {"a single point", {{0, 48}}, 5, 0, 0, 48, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRig rig;
    rig.song.format = ModuleFormat::kXm;
    EnvelopeBlock block;
    block.volEnvFlags = 1;
    block.volEnvPointCount = static_cast<uint8_t>(c.volumePoints.size());
    for (size_t i = 0; i < c.volumePoints.size(); ++i) {
      block.volEnvX[i] = c.volumePoints[i].first;
      block.volEnvY[i] = c.volumePoints[i].second;
    }
    block.panEnvFlags = 1;
    block.panEnvPointCount = 2;
    block.panEnvX[1] = 40;
    block.panEnvY[1] = 64;
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Effect(effect::SetEnvelopePosition, c.position)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(6);
    const Channel& channel = rig.Ch(0);
    EXPECT_EQ(channel.volEnv.tick, c.volTick);
    EXPECT_EQ(channel.volEnv.point, c.volPoint);
    EXPECT_EQ(channel.volEnv.value, c.volValue);
    EXPECT_EQ(channel.panEnv.tick, c.panTick);
    EXPECT_EQ(channel.panEnv.point, c.panPoint);
    EXPECT_EQ(channel.panEnv.value, c.panValue);
  }
}

// An instrument without a volume envelope: a key-off cuts the note on the tick it is taken.
TEST(EngineEffects, KeyOffUnderTonePortamentoOrNoteDelay) {
  struct Case {
    const char* name;
    RowCell keyOffRow;
    std::vector<int> volumes;  // the key-off row's six ticks
  };
  const Case cases[] = {
      {"plain", Note(kKeyOff, kNoInstrument), {0, 0, 0, 0, 0, 0}},
      {"tone portamento", Note(kKeyOff, kNoInstrument, effect::TonePorta, 0x10), {0, 0, 0, 0, 0, 0}},
      {"column tone portamento", Note(kKeyOff, kNoInstrument, effect::None, 0, 0xE4), {0, 0, 0, 0, 0, 0}},
      {"note delay 2", Note(kKeyOff, kNoInstrument, effect::NoteDelay, 2), {64, 64, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRig rig;
    rig.Play({{{0, Note(kC4)}}, {{0, c.keyOffRow}}});
    rig.Ticks(5);
    std::vector<int> volumes;
    for (int t = 0; t < 6; ++t) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes);
    EXPECT_EQ(rig.Ch(0).keyReleased, 1);
  }
}

// Finetune parameters in the engine's reading, a signed nibble in eighths of a semitone: 8 is -8;
// an XM's E53 and E5C arrive as 0Bh (-5) and 04h (+4).
TEST(EngineEffects, FinetuneRetunesTheNoteOfItsRow) {
  const struct {
    uint8_t parameter;
    int finetune;  // 1/128 semitone
  } cases[] = {{0x00, 0}, {0x08, -128}, {0x0B, -80}, {0x04, 64}, {0x07, 112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    EffectRig rig;
    rig.Play(
        {{{0, Note(kC4, 0, effect::SetFinetune, c.parameter)}}, {{0, Effect(effect::SetFinetune, 0x00)}}});
    const uint32_t scale = PeriodScaleFromRate(FinetuneRateTable[128 + c.finetune]);
    EXPECT_EQ(rig.Ch(0).periodScale, scale);
    EXPECT_EQ(rig.Ch(0).period, NotePeriod(scale, 0, 4));
    EXPECT_EQ(rig.Ch(0).frequency, CardFrequency(332528, NotePeriod(scale, 0, 4)));
    // Without a note on its row the scale changes, the sounding note does not.
    rig.Ticks(6);
    EXPECT_EQ(rig.Ch(0).periodScale, 4096u);
    EXPECT_EQ(rig.Ch(0).period, NotePeriod(scale, 0, 4));
  }
}

// A tremolo leaves the volume where its swing ended; the next row without it starts from
// baseVolume, and a volume slide there slides from it.
TEST(EngineEffects, TremoloEndsOnItsBaseVolume) {
  const struct {
    const char* name;
    RowCell next;
    std::vector<int> volumes;  // the next row's six ticks
  } cases[] = {
      {"no effect", Effect(effect::None, 0), {40, 40, 40, 40, 40, 40}},
      {"volume slide down 1", Effect(effect::VolumeSlide, 0x01), {40, 39, 38, 37, 36, 35}},
      {"tremolo goes on", Effect(effect::Tremolo, 0x00), {64, 64, 62, 40, 17, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectRig rig;
    rig.Play({{{0, Note(kC4, 0, effect::Tremolo, 0x4F, 40)}}, {{0, c.next}}});
    rig.Ticks(5);
    ASSERT_EQ(rig.Ch(0).volume, 64);  // the swing's top
    ASSERT_EQ(rig.Ch(0).baseVolume, 40);
    std::vector<int> volumes;
    for (int t = 0; t < 6; ++t) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes);
  }
}

}  // namespace
}  // namespace zorvan::player::test
