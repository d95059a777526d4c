// Each effect and volume-column command tick by tick: which nibble wins, where a slide stops, what
// a zero parameter takes, and which waveform a pitch or volume swing follows.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "player/engine/effects.h"
#include "player/engine/pitch.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;
constexpr uint8_t kE4 = 0x44;
constexpr uint32_t kC4Period = 1712;

using Probe = int (*)(const Player&);
int VolumeOf(const Player& p) { return p.engine.channels[0].volume; }
int PanningOf(const Player& p) { return p.engine.channels[0].panning; }
int PeriodOf(const Player& p) { return static_cast<int>(p.engine.channels[0].period); }
int GlobalVolumeOf(const Player& p) { return p.engine.globalVolume; }
int LinearPitchOf(const Player& p) {
  const Channel& c = p.engine.channels[0];
  return (c.pitchOctave * 12 + c.pitchSemitone) * 64 + c.pitchFine;
}

struct TickCase {
  const char* name;
  std::vector<Row> rows;
  Probe probe;
  std::vector<int> values;  // the first row's own tick, then every following tick
  uint8_t sampleVolume = 64;
  bool fastVolumeSlides = false;
  bool linear = false;
};

// Plays the rows at speed 6 on one channel and reads the probe on every tick.
void ExpectTicks(const TickCase& c) {
  SCOPED_TRACE(c.name);
  EngineRig rig;
  rig.song.fastVolumeSlides = c.fastVolumeSlides ? 1 : 0;
  rig.song.linearFrequencies = c.linear ? 1 : 0;
  rig.AddSampleInstrument(EngineRig::PlainSample(c.sampleVolume));
  rig.AddPattern(c.rows);
  rig.StartAndPlayFirstRow();
  std::vector<int> values = {c.probe(rig.player)};
  while (values.size() < c.values.size()) {
    rig.Ticks(1);
    values.push_back(c.probe(rig.player));
  }
  EXPECT_EQ(values, c.values);
}

TEST(EffectLimits, VolumeSlidesAndTheirLimits) {
  const TickCase cases[] = {
      {"both nibbles set: the low one slides down",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x32, 0x20)}}},
       VolumeOf,
       {32, 30, 28, 26, 24, 22}},
      {"up stops at 64",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x50, 0x36)}}},
       VolumeOf,
       {54, 59, 64, 64, 64, 64}},
      {"down stops at 0",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x07, 0x10)}}},
       VolumeOf,
       {16, 9, 2, 0, 0, 0}},
      {"a zero parameter slides on with the last one",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x02)}}, {{0, Effect(effect::VolumeSlide, 0)}}},
       VolumeOf,
       {64, 62, 60, 58, 56, 54, 54, 52, 50, 48, 46, 44}},
      {"fast slides also slide on the row's own tick",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x02)}}},
       VolumeOf,
       {62, 60, 58, 56, 54, 52},
       64,
       true},
      {"fast slide, both nibbles set: the low one slides down",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x21, 0x20)}}},
       VolumeOf,
       {31, 30, 29, 28, 27, 26},
       64,
       true},
      {"fast slide up",
       {{{0, Note(kC4, 0, effect::VolumeSlide, 0x30, 0x20)}}},
       VolumeOf,
       {35, 38, 41, 44, 47, 50},
       64,
       true},
      {"vibrato with volume slide",
       {{{0, Note(kC4, 0, effect::VibratoVolumeSlide, 0x03)}}},
       VolumeOf,
       {64, 61, 58, 55, 52, 49}},
      {"tone portamento with volume slide",
       {{{0, Note(kC4, 0, effect::None, 0, 0x20)}}, {{0, Effect(effect::TonePortaVolumeSlide, 0x40)}}},
       VolumeOf,
       {32, 32, 32, 32, 32, 32, 32, 36, 40, 44, 48, 52}},
      {"fine slide up stops at 64",
       {{{0, Note(kC4, 0, effect::FineVolumeUp, 9)}}},
       VolumeOf,
       {64, 64, 64, 64, 64, 64},
       60},
      {"fine slide up, then the last parameter again",
       {{{0, Note(kC4, 0, effect::FineVolumeUp, 3)}}, {{0, Effect(effect::FineVolumeUp, 0)}}},
       VolumeOf,
       {35, 35, 35, 35, 35, 35, 38, 38, 38, 38, 38, 38},
       32},
      {"fine slide down stops at 0",
       {{{0, Note(kC4, 0, effect::FineVolumeDown, 9)}}},
       VolumeOf,
       {0, 0, 0, 0, 0, 0},
       5},
      {"set volume above 64 gives 64",
       {{{0, Note(kC4, 0, effect::SetVolume, 0x50)}}},
       VolumeOf,
       {64, 64, 64, 64, 64, 64},
       10},
      {"note cut 0 cuts nothing",
       {{{0, Note(kC4, 0, effect::NoteCut, 0)}}},
       VolumeOf,
       {64, 64, 64, 64, 64, 64}},
      {"note delay as long as the row never starts",
       {{{0, Note(kC4, 0, effect::NoteDelay, 6, 0x20)}}},
       VolumeOf,
       {0, 0, 0, 0, 0, 0}},
  };
  for (const TickCase& c : cases) ExpectTicks(c);
}

TEST(EffectLimits, VolumeColumnCommands) {
  const TickCase cases[] = {
      {"40h sets 64", {{{0, Note(kC4, 0, effect::None, 0, 0x40)}}}, VolumeOf, {64, 64, 64}, 20},
      {"41h..4Fh do nothing", {{{0, Note(kC4, 0, effect::None, 0, 0x4F)}}}, VolumeOf, {20, 20, 20}, 20},
      {"F0h..FEh do nothing", {{{0, Note(kC4, 0, effect::None, 0, 0xF5)}}}, VolumeOf, {20, 20, 20}, 20},
      {"6xh slides up by x, not above 64",
       {{{0, Note(kC4, 0, effect::None, 0, 0x63)}}},
       VolumeOf,
       {58, 61, 64, 64},
       58},
      {"7xh slides down once", {{{0, Note(kC4, 0, effect::None, 0, 0x74)}}}, VolumeOf, {60, 60, 60}},
      {"8xh slides up once", {{{0, Note(kC4, 0, effect::None, 0, 0x83)}}}, VolumeOf, {35, 35, 35}, 32},
      {"B0h pans hard left", {{{0, Note(kC4, 0, effect::None, 0, 0xB0)}}}, PanningOf, {0, 0}},
      {"BFh pans to F0h", {{{0, Note(kC4, 0, effect::None, 0, 0xBF)}}}, PanningOf, {240, 240}},
      {"Cxh slides left, not below 0",
       {{{0, Note(kC4, 0, effect::SetPanning, 5, 0xC3)}}},
       PanningOf,
       {5, 2, 0, 0}},
      {"Dxh slides right, not above 255",
       {{{0, Note(kC4, 0, effect::SetPanning, 0xF8, 0xD4)}}},
       PanningOf,
       {248, 252, 255, 255}},
  };
  for (const TickCase& c : cases) ExpectTicks(c);
}

TEST(EffectLimits, PanningAndGlobalVolumeSlides) {
  const TickCase cases[] = {
      {"panning slide right stops at 255",
       {{{0, Note(kC4, 0, effect::PanningSlide, 0x30, 0xBF)}}},
       PanningOf,
       {240, 243, 246, 249, 252, 255}},
      {"panning slide left stops at 0",
       {{{0, Note(kC4, 0, effect::PanningSlide, 0x07, 0xB1)}}},
       PanningOf,
       {16, 9, 2, 0, 0, 0}},
      {"panning slide, both nibbles set: the high one slides right",
       {{{0, Note(kC4, 0, effect::PanningSlide, 0x32, 0xB8)}}},
       PanningOf,
       {128, 131, 134, 137, 140, 143}},
      {"panning slide 0 slides on with the last parameter",
       {{{0, Note(kC4, 0, effect::PanningSlide, 0x02, 0xB8)}}, {{0, Effect(effect::PanningSlide, 0)}}},
       PanningOf,
       {128, 126, 124, 122, 120, 118, 118, 116, 114, 112, 110, 108}},
      {"set global volume above 64 gives 64",
       {{{0, Effect(effect::SetGlobalVolume, 0x50)}}},
       GlobalVolumeOf,
       {64, 64}},
      {"global volume slide up stops at 64",
       {{{0, Effect(effect::SetGlobalVolume, 58)}}, {{0, Effect(effect::GlobalVolumeSlide, 0x20)}}},
       GlobalVolumeOf,
       {58, 58, 58, 58, 58, 58, 58, 60, 62, 64, 64, 64}},
      {"global volume slide, both nibbles set: the high one slides up",
       {{{0, Effect(effect::SetGlobalVolume, 4)}}, {{0, Effect(effect::GlobalVolumeSlide, 0x13)}}},
       GlobalVolumeOf,
       {4, 4, 4, 4, 4, 4, 4, 5, 6, 7, 8, 9}},
      {"global volume slide down stops at 0",
       {{{0, Effect(effect::SetGlobalVolume, 4)}}, {{0, Effect(effect::GlobalVolumeSlide, 0x03)}}},
       GlobalVolumeOf,
       {4, 4, 4, 4, 4, 4, 4, 1, 0, 0, 0, 0}},
  };
  for (const TickCase& c : cases) ExpectTicks(c);
}

TEST(EffectLimits, PortamentoSteps) {
  const int p = static_cast<int>(kC4Period);
  const TickCase cases[] = {
      {"portamento down 2",
       {{{0, Note(kC4, 0, effect::PortaDown, 0x02)}}},
       PeriodOf,
       {p, p + 8, p + 16, p + 24, p + 32, p + 40}},
      {"portamento up 0 goes on with the last parameter",
       {{{0, Note(kC4, 0, effect::PortaUp, 0x01)}}, {{0, Effect(effect::PortaUp, 0)}}},
       PeriodOf,
       {p, p - 4, p - 8, p - 12, p - 16, p - 20, p - 20, p - 24, p - 28, p - 32, p - 36, p - 40}},
      {"fine portamento up 3, then 0 again",
       {{{0, Note(kC4, 0, effect::FinePortaUp, 3)}}, {{0, Effect(effect::FinePortaUp, 0)}}},
       PeriodOf,
       {p - 12, p - 12, p - 12, p - 12, p - 12, p - 12, p - 24}},
      {"fine portamento down 3",
       {{{0, Note(kC4, 0, effect::FinePortaDown, 3)}}},
       PeriodOf,
       {p + 12, p + 12, p + 12}},
      {"extra fine portamento up 3, then 0 again",
       {{{0, Note(kC4, 0, effect::ExtraFinePortaUp, 3)}}, {{0, Effect(effect::ExtraFinePortaUp, 0)}}},
       PeriodOf,
       {p - 3, p - 3, p - 3, p - 3, p - 3, p - 3, p - 6}},
      {"extra fine portamento down 3",
       {{{0, Note(kC4, 0, effect::ExtraFinePortaDown, 3)}}},
       PeriodOf,
       {p + 3, p + 3, p + 3}},
      {"linear: fine portamento up 3 is 12 fine steps up",
       {{{0, Note(kC4, 0, effect::FinePortaUp, 3)}}},
       LinearPitchOf,
       {3084, 3084},
       64,
       false,
       true},
      {"linear: extra fine portamento down 3",
       {{{0, Note(kC4, 0, effect::ExtraFinePortaDown, 3)}}},
       LinearPitchOf,
       {3069, 3069},
       64,
       false,
       true},
      {"tone portamento with volume slide slides the pitch too",
       {{{0, Note(kC4)}},
        {{0, Effect(effect::TonePorta, 0x10)}},
        {{0, Note(kE4, kNoInstrument, effect::TonePortaVolumeSlide, 0x01)}}},
       PeriodOf,
       {p, p, p, p, p, p, p, p, p, p, p, p, p, 1648, 1584, 1520, 1456, 1392}},
  };
  for (const TickCase& c : cases) ExpectTicks(c);
}

// The waveform tables by the selection effects, read through a vibrato's frequency or a tremolo's
// volume: the selection leaves the other effect's table alone.
TEST(EffectLimits, WaveformsOfVibratoFineVibratoAndTremolo) {
  struct Case {
    const char* name;
    RowCell selection;         // on the note's row
    RowCell swing;             // on the next row
    std::vector<int> offsets;  // effect ticks 1.. of the swing row: period offset or volume
  };
  const Case cases[] = {
      {"vibrato, sine",
       Note(kC4, 0, effect::VibratoWaveform, 0),
       Effect(effect::Vibrato, 0x48),
       {24, 45, 59, 64, 59}},
      {"vibrato, ramp down",
       Note(kC4, 0, effect::VibratoWaveform, 1),
       Effect(effect::Vibrato, 0x48),
       {56, 48, 40, 32, 24}},
      {"vibrato, square",
       Note(kC4, 0, effect::VibratoWaveform, 2),
       Effect(effect::Vibrato, 0x48),
       {64, 64, 64, 64, 64}},
      {"vibrato, random: the shift rounds down",
       Note(kC4, 0, effect::VibratoWaveform, 3),
       Effect(effect::Vibrato, 0x18),
       {-30, -17}},
      {"fine vibrato, sine",
       Note(kC4, 0, effect::VibratoWaveform, 0),
       Effect(effect::FineVibrato, 0x48),
       {6, 11, 14, 16, 14}},
      {"fine vibrato, ramp down",
       Note(kC4, 0, effect::VibratoWaveform, 1),
       Effect(effect::FineVibrato, 0x48),
       {14, 12, 10, 8, 6}},
      {"tremolo, sine",
       Note(kC4, 0, effect::TremoloWaveform, 0, 0x20),
       Effect(effect::Tremolo, 0x48),
       {44, 54, 61, 64, 61}},
      {"tremolo, ramp down",
       Note(kC4, 0, effect::TremoloWaveform, 1, 0x20),
       Effect(effect::Tremolo, 0x48),
       {60, 56, 52, 48, 44}},
      {"tremolo, square",
       Note(kC4, 0, effect::TremoloWaveform, 2, 0x20),
       Effect(effect::Tremolo, 0x48),
       {64, 64, 64, 64, 64}},
      {"tremolo keeps the sine when the vibrato's table changes",
       Note(kC4, 0, effect::VibratoWaveform, 2, 0x20),
       Effect(effect::Tremolo, 0x48),
       {44, 54, 61, 64, 61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool tremolo = c.swing.effect == effect::Tremolo;
    EngineRig rig;
    // A constant this large gives every period near C-4 a frequency value of its own.
    constexpr uint32_t kFineConstant = 4000000;
    rig.player.gus.FrequencyConstant = kFineConstant;
    rig.song.initialSpeed = static_cast<uint8_t>(c.offsets.size() + 1);
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, c.selection}}, {{0, c.swing}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(rig.engine.speed);
    std::vector<int> offsets;
    for (size_t k = 0; k < c.offsets.size(); ++k) {
      rig.Ticks(1);
      const Channel& channel = rig.Ch(0);
      if (tremolo) {
        offsets.push_back(channel.volume);
        continue;
      }
      EXPECT_EQ(channel.period, kC4Period);
      int offset = 0;
      while (offset > -300 && CardFrequency(kFineConstant, kC4Period + offset) != channel.vibratoFrequency) {
        offset = offset >= 0 ? -offset - 1 : -offset;  // 0, -1, 1, -2, 2 ...
      }
      offsets.push_back(offset);
    }
    EXPECT_EQ(offsets, c.offsets);
  }
}

TEST(EffectLimits, RetriggerVolumeTable) {
  struct Case {
    uint8_t change;
    uint16_t from32;
    uint16_t atTheLimit;  // from 3 for the falling steps, from 60 for the rising ones
  };
  const Case cases[] = {
      {0x0, 32, 3},  {0x1, 31, 2},  {0x2, 30, 1},  {0x3, 28, 0},  {0x4, 24, 0},  {0x5, 16, 0},
      {0x6, 21, 2},  {0x7, 16, 1},  {0x8, 32, 3},  {0x9, 33, 61}, {0xA, 34, 62}, {0xB, 36, 64},
      {0xC, 40, 64}, {0xD, 48, 64}, {0xE, 48, 64}, {0xF, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.change});
    EXPECT_EQ(RetriggerVolume(32, c.change), c.from32);
    const bool rising = c.change >= 9;
    EXPECT_EQ(RetriggerVolume(rising ? 60 : 3, c.change), c.atTheLimit);
  }
  EXPECT_EQ(RetriggerVolume(33, 0x6), 22);  // 66 / 3
  EXPECT_EQ(RetriggerVolume(33, 0xE), 49);  // 99 / 2
}

// A retrigger with an interval of 0 restarts the voice on every effect tick, its volume change
// each time.
TEST(EffectLimits, RetriggerIntervalZeroRestartsEveryTick) {
  EngineRig rig;
  rig.AddSampleInstrument(EngineRig::PlainSample(40));
  rig.AddPattern({{{0, Note(kC4, 0, effect::Retrigger, 0x10)}}});
  rig.StartAndPlayFirstRow();
  std::vector<int> volumes;
  for (int t = 0; t < 5; ++t) {
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).voiceAction, 2) << t;
    volumes.push_back(rig.Ch(0).volume);
  }
  EXPECT_EQ(volumes, (std::vector<int>{39, 38, 37, 36, 35}));
}

TEST(EffectLimits, RowStartSettingsOfTheChannel) {
  EngineRig rig;
  rig.song.channelCount = 3;
  rig.AddSampleInstrument(EngineRig::PlainSample());
  rig.AddPattern({{{0, Note(kC4, 0, effect::Tremolo, 0x48, 0x93)},
                   {1, Note(kC4, 0, effect::Glissando, 1, 0xA5)},
                   {2, Note(kC4, 0, effect::Vibrato, 0x30, 0xE2)}},
                  {{0, Effect(effect::Tremolo, 0x0F)}}});
  rig.StartAndPlayFirstRow();
  rig.Ticks(6);
  // A tremolo parameter sets speed and depth together, even a speed of 0.
  EXPECT_EQ(rig.Ch(0).tremoloStep, 0);
  EXPECT_EQ(rig.Ch(0).tremoloDepth, 15);
  EXPECT_EQ(rig.Ch(0).vibratoStep, 12);  // column 93h
  EXPECT_EQ(rig.Ch(1).glissando, 1);
  EXPECT_EQ(rig.Ch(1).vibratoDepth, 5);  // column A5h
  EXPECT_EQ(rig.Ch(2).vibratoStep, 12);
  EXPECT_EQ(rig.Ch(2).portaSpeed, 0x20 * 4);  // column E2h
}

// Speed changes and pattern delays as the row ticks show them.
TEST(EffectLimits, SetSpeedAndPatternDelayZero) {
  struct Case {
    const char* name;
    std::vector<Row> pattern;  // two channels
    std::vector<int> rows;     // the row decoded by each of the first ticks
  };
  const Case cases[] = {
      {"speed 3 from its own row on", {{{0, Effect(effect::SetSpeed, 3)}}}, {0, 0, 0, 1, 1, 1, 2}},
      {"speed 1", {{{0, Effect(effect::SetSpeed, 1)}}}, {0, 1, 2, 3, 4}},
      {"speed 0 stops the rows", {{{0, Effect(effect::SetSpeed, 0)}}}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // A delay would keep the loop's jump from being taken.
      {"pattern delay 0 does nothing",
       {{{0, Effect(effect::PatternLoop, 0)}},
        {{0, Effect(effect::PatternLoop, 1)}, {1, Effect(effect::PatternDelay, 0)}}},
       {0, 0, 1, 1, 0, 0, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.song.channelCount = 2;
    rig.song.initialSpeed = 2;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern(c.pattern);
    rig.Start();
    rig.Ticks(1);  // the effect tick before the first row tick
    std::vector<int> rows;
    for (size_t t = 0; t < c.rows.size(); ++t) {
      rig.Ticks(1);
      rows.push_back(rig.engine.decodedRow);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

// Speed 0 stops the rows but not the effect ticks: a slide goes on.
TEST(EffectLimits, SpeedZeroKeepsTheEffectTicks) {
  EngineRig rig;
  rig.song.channelCount = 2;
  rig.AddSampleInstrument(EngineRig::PlainSample());
  rig.AddPattern({{{0, Note(kC4, 0, effect::VolumeSlide, 0x01)}, {1, Effect(effect::SetSpeed, 0)}}});
  rig.StartAndPlayFirstRow();
  rig.Ticks(10);
  EXPECT_EQ(rig.engine.decodedRow, 0);
  EXPECT_EQ(rig.Ch(0).volume, 54);
}

// A row repeated by a pattern delay takes its sample offset again while the note is young (fewer
// than 96 interrupts), moving the playing voice without restarting it.
TEST(EffectLimits, SampleOffsetOnARowRepeatedByAPatternDelay) {
  struct Case {
    int interruptsBeforeTheRepeat;
    uint16_t pendingOffset;
  };
  for (const Case c : {Case{95, 0x1000}, Case{96, 0}}) {
    SCOPED_TRACE(c.interruptsBeforeTheRepeat);
    EngineRig rig;
    rig.song.channelCount = 2;
    rig.song.initialSpeed = 2;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::SampleOffset, 0x10)}, {1, Effect(effect::PatternDelay, 1)}}});
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(rig.Ch(0).pendingOffset, 0x1000);
    EXPECT_EQ(rig.Ch(0).voiceAction, 2);
    rig.Ch(0).pendingOffset = 0;
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);  // the delay starts
    for (int i = 0; i < c.interruptsBeforeTheRepeat; ++i) AgeChannels(rig.player);
    rig.Ticks(1);  // the row again
    EXPECT_EQ(rig.engine.decodedRow, 0);
    EXPECT_EQ(rig.Ch(0).pendingOffset, c.pendingOffset);
    EXPECT_EQ(rig.Ch(0).voiceAction, 0);
  }
}

}  // namespace
}  // namespace zorvan::player::test
