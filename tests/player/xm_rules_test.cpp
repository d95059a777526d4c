// The XM tracker's rules on small songs built in code, each switch against the intro's behaviour.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "player/engine/effects.h"
#include "player/engine/engine.h"
#include "player/engine/pitch.h"
#include "player/engine/play_rules.h"
#include "player/engine/tables.h"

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

// One channel, one instrument without envelopes, the rows given, under `rules`, with the linear
// frequency table or Amiga periods; the first row has been played.
struct XmRig : EngineRig {
  XmRig(const PlayRules& rules, bool linear) {
    player.rules = rules;
    song.format = ModuleFormat::kXm;
    song.linearFrequencies = linear ? 1 : 0;
  }
  void Play(const std::vector<Row>& rows, uint8_t speed = 4) {
    song.initialSpeed = speed;
    AddSampleInstrument(PlainSample());
    AddPattern(rows);
    StartAndPlayFirstRow();
  }
  // The linear pitch: 64 steps a semitone.
  int LinearPitch() { return (Ch(0).pitchOctave * 12 + Ch(0).pitchSemitone) * 64 + Ch(0).pitchFine; }
};

// A tone portamento up to D-4, a slide down from there, then a slow tone portamento without a
// note: kept in its direction, it finds the pitch below the target and jumps back to it at once;
// else it slides up at its speed. In both frequency modes.
TEST(XmRules, TonePortaKeepsItsDirection) {
  constexpr uint8_t kD4 = 0x42;
  for (const bool linear : {true, false}) {
    for (const bool keeps : {false, true}) {
      SCOPED_TRACE(testing::Message() << "linear " << linear << " keeps " << keeps);
      XmRig rig(PlayRules{.tonePortaKeepsItsDirection = keeps}, linear);
      rig.Play({{{0, Note(kC4)}},
                {{0, Note(kD4, kNoInstrument, effect::TonePorta, 0xFF)}},
                {{0, Effect(effect::PortaDown, 0x08)}},
                {{0, Effect(effect::TonePorta, 0x01)}}});
      rig.Ticks(5);  // row 1: at D-4 after its first later tick
      const uint32_t targetPeriod = rig.Ch(0).period;
      const int targetPitch = rig.LinearPitch();
      EXPECT_EQ(rig.Ch(0).pitchSemitone, 2);
      rig.Ticks(6);  // row 2: slid down on its three later ticks
      const uint32_t slidPeriod = rig.Ch(0).period;
      const int slidPitch = rig.LinearPitch();
      rig.Ticks(2);  // row 3: its first later tick
      if (linear) {
        EXPECT_EQ(slidPitch, targetPitch - 3 * 8 * 4);
        EXPECT_EQ(rig.LinearPitch(), keeps ? targetPitch : slidPitch + 4);
      } else {
        EXPECT_EQ(slidPeriod, targetPeriod + 3 * 8 * 4);
        EXPECT_EQ(rig.Ch(0).period, keeps ? targetPeriod : slidPeriod - 4);
      }
    }
  }
}

// A vibrato of speed 4 and depth 8 on row 0, then on row 1 the same vibrato in the effect column
// beside a vibrato of depth 8 in the volume column: on row 1's first later tick the waveform moves
// on twice, and where the pitch swings once it swings as a single vibrato of twice the speed does.
TEST(XmRules, DoubleVibratoSwingsOnce) {
  auto playRowOne = [](const PlayRules& rules, const RowCell& cell) {
    XmRig rig(rules, true);
    rig.Play({{{0, Note(kC4, 0, effect::Vibrato, 0x48)}}, {{0, cell}}});
    rig.Ticks(5);
    return std::pair{int{rig.Ch(0).vibratoPos}, rig.Ch(0).periodDelta};
  };
  const auto single = playRowOne({}, Effect(effect::Vibrato, 0x88));
  EXPECT_EQ(single.first, 3 * 16 + 32);
  for (const bool once : {false, true}) {
    SCOPED_TRACE(once);
    const auto both = playRowOne({.doubleVibratoSwingsOnce = once}, Effect(effect::Vibrato, 0x48, 0xA8));
    EXPECT_EQ(both.first, single.first);
    EXPECT_EQ(both.second == single.second, once);
  }
}

// M2 in the volume column beside 3FF, from C-4 to C-5 (768 steps): where the column overrides the
// effect both slide at the column's speed, twice a tick; else 3FF's speed takes it there at once,
// and the second portamento of the tick does not slide past the target.
TEST(XmRules, ColumnTonePortaOverridesTheEffectsSpeed) {
  for (const bool overrides : {false, true}) {
    SCOPED_TRACE(overrides);
    XmRig rig(PlayRules{.tonePortaKeepsItsDirection = true, .columnTonePortaOverridesEffect = overrides},
              true);
    rig.Play({{{0, Note(kC4)}}, {{0, Note(0x50, kNoInstrument, effect::TonePorta, 0xFF, 0xE2)}}});
    const int start = rig.LinearPitch();
    rig.Ticks(5);
    EXPECT_EQ(rig.LinearPitch(), start + (overrides ? 2 * 0x20 * 4 : 768));
  }
}

// Row 1 holds E5x without a note, or a key-off delayed by ED2 whose volume column sets the panning
// to F0h: what each leaves on row 1's first tick, by the rules and without them.
TEST(XmRules, RowStartCommandsIgnoredByTheRules) {
  struct Case {
    const char* name;
    PlayRules rules;
    RowCell cell;
    bool changes;
  };
  const RowCell finetune = Effect(effect::SetFinetune, 0x07);
  const RowCell delayedOff = Note(kKeyOff, kNoInstrument, effect::NoteDelay, 2, 0xBF);
  const Case cases[] = {
      {"E5x without a note retunes", {}, finetune, true},
      {"E5x needs a note", {.finetuneNeedsANote = true}, finetune, false},
      {"a delayed key-off takes the column's panning", {.noteDelayRetriggers = true}, delayedOff, true},
      {"a delayed key-off ignores it",
       {.noteDelayRetriggers = true, .delayedKeyOffIgnoresColumnPanning = true},
       delayedOff,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmRig rig(c.rules, true);
    rig.Play({{{0, Note(kC4)}}, {{0, c.cell}}});
    const uint32_t scale = rig.Ch(0).periodScale;
    const uint8_t panning = rig.Ch(0).panning;
    rig.Ticks(4);
    const bool changed =
        c.cell.effect == effect::SetFinetune ? rig.Ch(0).periodScale != scale : rig.Ch(0).panning != panning;
    EXPECT_EQ(changed, c.changes);
  }
}

// The ramp waveform's swing at positions 16 (the first later tick at speed 4) and 144 (nine ticks
// on): the falling ramp lowers the pitch a little and then raises it most; the table's ramp starts
// low and ends high.
TEST(XmRules, VibratoRampFallsFromTheCentre) {
  for (const bool falls : {false, true}) {
    SCOPED_TRACE(falls);
    XmRig rig(PlayRules{.vibratoRampFallsFromTheCentre = falls}, true);
    rig.Play({{{0, Note(kC4, 0, effect::VibratoWaveform, 1)}}, {{0, Effect(effect::Vibrato, 0x48)}}}, 12);
    std::vector<int> deltas;
    for (int tick = 0; tick < 21; ++tick) {
      rig.Ticks(1);
      if (tick == 12 || tick == 20) deltas.push_back(rig.Ch(0).periodDelta);
    }
    // value x depth 8 / 32: 2 x 16 and 2 x 144 - 512 falling; 256 - 32 and 256 - 288 from the table.
    const std::vector<int> expected = falls ? std::vector<int>{8, -56} : std::vector<int>{56, -8};
    EXPECT_EQ(deltas, expected);
  }
}

// A held C-4 with exact linear frequencies: the voice is given the nearest step throughout, or
// where the frequency dithers the steps either side by turns, whose mean over 256 ticks is the
// exact frequency to within a step's 1/256.
TEST(XmRules, FrequencyDithersToExactPitch) {
  for (const bool dithers : {false, true}) {
    SCOPED_TRACE(dithers);
    XmRig rig(PlayRules{.frequencyFromExactPeriod = true, .frequencyDithersToExactPitch = dithers}, true);
    rig.Play({{{0, Note(kC4)}}});
    const uint32_t fine = StepFrequencyFine(PitchModeOf(rig.player), 4096, 0, 4);
    ASSERT_EQ(rig.Ch(0).frequency, (fine + 128) >> 8);
    ASSERT_NE(fine % 256, 0u);
    uint32_t sum = 0;
    std::set<int> values;
    for (int tick = 0; tick < 256; ++tick) {
      rig.Ticks(1);
      VoiceUpdatePass(rig.player);
      sum += rig.Ch(0).sentFrequency;
      values.insert(rig.Ch(0).sentFrequency);
    }
    if (dithers) {
      EXPECT_NEAR(double(sum), double(fine), 1.0);
      EXPECT_EQ(values, (std::set<int>{int(fine >> 8), int(fine >> 8) + 1}));
    } else {
      EXPECT_EQ(values, std::set<int>{rig.Ch(0).frequency});
    }
  }
}

// A key-map instrument whose sample pans to 80h, 820 on row 1, then on row 2 a note without an
// instrument number or an instrument number alone: the panning row 2 leaves.
TEST(XmRules, PanningKeptOrGivenBackByTheRules) {
  struct Case {
    const char* name;
    PlayRules rules;
    RowCell cell;
    uint8_t panning;
  };
  const Case cases[] = {
      {"a note takes its sample's panning", {}, Note(kC4, kNoInstrument), 0x80},
      {"a note without an instrument keeps the channel's",
       {.noteWithoutInstrumentKeepsPanning = true},
       Note(kC4, kNoInstrument),
       0x20},
      {"a note with one takes its sample's", {.noteWithoutInstrumentKeepsPanning = true}, Note(kC4, 0), 0x80},
      {"a lone instrument gives the sample's back",
       {.loneInstrumentKeepsSample = true},
       Note(kNoNote, 0),
       0x80},
      {"beside a key-off too", {.loneInstrumentKeepsSample = true}, Note(kKeyOff, 0), 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmRig rig(c.rules, true);
    rig.song.initialSpeed = 2;
    rig.AddEnvelopeInstrument(EnvelopeBlock{}, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Effect(effect::SetPanning, 0x20)}}, {{0, c.cell}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(2);
    ASSERT_EQ(rig.Ch(0).panning, 0x20);
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).panning, c.panning);
  }
}

// A sample four octaves up: a note it takes past B-9 is no note where the rules ignore it (its
// instrument's volume is still given), else it sounds in the top octave; one that stays within B-9
// plays either way.
TEST(XmRules, NotesPastTheTopAreIgnored) {
  struct Case {
    bool ignored;
    uint8_t note;
    bool starts;
  };
  const Case cases[] = {{false, 0x67, true}, {true, 0x67, false}, {true, 0x57, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ignored << " note " << int{c.note});
    XmRig rig(PlayRules{.notesPastTheTopAreIgnored = c.ignored}, true);
    SampleRecord sample = EngineRig::PlainSample();
    sample.relativeNote = 0x40;
    rig.song.initialSpeed = 2;
    rig.AddSampleInstrument(sample);
    rig.AddPattern({{{0, Note(kC4, 0, effect::None, 0, 0x20)}}, {{0, Note(c.note)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(1);
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).voiceAction == 2, c.starts);
    EXPECT_EQ(rig.Ch(0).pitchOctave, c.starts ? 9 : 8);
    EXPECT_EQ(rig.Ch(0).volume, 64);
  }
}

// Two channels, E41 on channel 1 and E44 on channel 0, then a vibrato on channel 0 and a new note
// beside it: where each channel has its own waveform, channel 0's stays the sine (and channel 1's
// ramp is its own), and its position goes on through the note; else E41 names the ramp for both
// and the note starts the waveform again.
TEST(XmRules, WaveformsPerChannel) {
  for (const bool perChannel : {false, true}) {
    SCOPED_TRACE(perChannel);
    XmRig rig(PlayRules{.waveformsPerChannel = perChannel}, true);
    rig.song.channelCount = 2;
    rig.song.initialSpeed = 4;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::VibratoWaveform, 4)}, {1, Effect(effect::VibratoWaveform, 1)}},
                    {{0, Effect(effect::Vibrato, 0x48)}},
                    {{0, Note(kC4, 0, effect::Vibrato, 0x48)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(5);  // row 1's first later tick: position 16
    const int sineSwing = (WaveformOf(Waveform::Sine)[16] * 8) >> 5;
    const int rampSwing = (WaveformOf(Waveform::RampDown)[16] * 8) >> 5;
    EXPECT_EQ(rig.Ch(0).periodDelta, perChannel ? sineSwing : rampSwing);
    rig.Ticks(3);  // row 2's first tick: the note
    EXPECT_EQ(rig.Ch(0).vibratoPos, perChannel ? 3 * 16 : 0);
  }
}

// 74F, then 780 and 708: where each nibble is kept, a 0 keeps the speed or the depth before; else
// the parameter sets both (700 alone keeps them).
TEST(XmRules, TremoloKeepsEachNibble) {
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps);
    XmRig rig(PlayRules{.tremoloKeepsEachNibble = keeps}, true);
    rig.Play({{{0, Note(kC4, 0, effect::Tremolo, 0x4F)}},
              {{0, Effect(effect::Tremolo, 0x80)}},
              {{0, Effect(effect::Tremolo, 0x08)}}});
    rig.Ticks(4);
    EXPECT_EQ(rig.Ch(0).tremoloStep, 8 * 4);
    EXPECT_EQ(rig.Ch(0).tremoloDepth, keeps ? 0xF : 0);
    rig.Ticks(4);
    EXPECT_EQ(rig.Ch(0).tremoloStep, keeps ? 8 * 4 : 0);
    EXPECT_EQ(rig.Ch(0).tremoloDepth, 8);
  }
}

}  // namespace
}  // namespace zorvan::player::test
