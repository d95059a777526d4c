// IT's note rules in the engine: the note cut, a key-off under a volume envelope, and what an
// instrument number and a tone portamento do to the envelopes and the released key by the song's
// old-effects and compatible-Gxx flags.

#include <vector>

#include "player/engine/play_rules.h"
#include "player/engine_fixture.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40, kG4 = 0x47;

struct ItNoteRig : EngineRig {
  ItNoteRig() {
    song.format = ModuleFormat::kIt;
    song.channelVolumes = 1;
    song.keyOffFades = 1;
    song.defaultChannelVolume.fill(64);
    for (auto& slots : song.sampleGlobalVolume) slots.fill(64);
    player.rules = RulesFor(ModuleFormat::kIt, RuleSet::kTracker);
  }
  // An instrument whose volume envelope falls from 64 over 40 ticks and holds at its first point
  // until the key is released, looping over its first two points when `loops`.
  void AddFallingInstrument(bool loops) {
    EnvelopeBlock block;
    block.fadeout = 0x1000;
    block.volEnvFlags = static_cast<uint8_t>(0x03 | (loops ? 0x04 : 0));
    block.volEnvPointCount = 2;
    block.volEnvX = {0, 40};
    block.volEnvY = {64, 0};
    block.volEnvSustain = 0;
    block.volEnvLoopStart = 0;
    block.volEnvLoopEnd = 1;
    AddEnvelopeInstrument(block, PlainSample());
  }
};

struct ItNoteFixture : ::testing::Test, ItNoteRig {};

TEST_F(ItNoteFixture, NoteCutStopsTheVoiceAndAPortamentoAfterItStartsANewNote) {
  AddSampleInstrument(PlainSample());
  AddPattern(
      {{{0, Note(kC4)}}, {{0, Note(kNoteCut, kNoInstrument)}}, {{0, Note(kG4, 0, effect::TonePorta, 4)}}});
  song.initialSpeed = 2;
  StartAndPlayFirstRow();
  Ticks(2);
  VoiceUpdatePass(player);  // the card's pass after the tick
  EXPECT_EQ(Ch(0).volume, 0);
  EXPECT_EQ(Ch(0).voiceStopped, 1);
  const uint32_t cutPeriod = Ch(0).period;
  Ticks(2);  // the portamento's note starts at its own pitch: it does not slide
  VoiceUpdatePass(player);
  EXPECT_EQ(Ch(0).voiceStopped, 0);
  EXPECT_EQ(Ch(0).volume, 64);
  EXPECT_LT(Ch(0).period, cutPeriod);
  EXPECT_EQ(Ch(0).period, Ch(0).portaTarget);
}

// A released key fades the note out only where its volume envelope loops; else the envelope goes
// on past its sustain and the fade waits for the envelope's end. A note fade always fades.
TEST_F(ItNoteFixture, KeyOffFadesUnderAVolumeEnvelopeOnlyWhenItLoops) {
  for (const bool loops : {false, true}) {
    SCOPED_TRACE(loops);
    ItNoteRig rig;
    rig.AddFallingInstrument(loops);
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}});
    rig.song.initialSpeed = 2;
    rig.StartAndPlayFirstRow();
    rig.Ticks(4);
    EXPECT_EQ(rig.Ch(0).keyReleased, 1);
    EXPECT_EQ(rig.Ch(0).fadeoutVolume, loops ? 0x8000 - 3 * 0x1000 : 0x8000);
  }
  // A note fade (~~~) fades it whatever the envelope.
  AddFallingInstrument(false);
  AddPattern({{{0, Note(kC4)}}, {{0, Note(kNoteFade, kNoInstrument)}}});
  song.initialSpeed = 2;
  StartAndPlayFirstRow();
  Ticks(4);
  EXPECT_EQ(Ch(0).keyReleased, 1);
  EXPECT_EQ(Ch(0).fadeoutVolume, 0x8000 - 3 * 0x1000);
}

// Row 0 a note, row 1 its key released, row 2 an instrument number alone or beside a tone
// portamento (with or without its note): whether the envelope starts again and the key is pressed.
TEST_F(ItNoteFixture, InstrumentNumberAfterAKeyOffByTheSongsFlags) {
  struct Case {
    bool oldEffects, compatibleGxx, porta, note;
    bool resets, pressed;
  };
  const Case cases[] = {
      {false, false, false, false, false, false}, {true, false, false, false, true, true},
      {false, false, true, true, false, false},   {true, false, true, true, false, false},
      {false, true, true, true, true, true},      {false, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.oldEffects << c.compatibleGxx << c.porta << c.note);
    ItNoteRig rig;
    rig.song.oldEffects = c.oldEffects;
    rig.song.compatibleGxx = c.compatibleGxx;
    rig.AddFallingInstrument(false);
    const RowCell third = {c.note ? kG4 : kNoNote, 0, c.porta ? effect::TonePorta : effect::None,
                           static_cast<uint8_t>(c.porta ? 4 : 0), kNoVolume};
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}, {{0, third}}});
    rig.song.initialSpeed = 4;
    rig.StartAndPlayFirstRow();
    rig.Ticks(8);
    // Held at its first point while pressed, and there again at its first tick after a reset; or
    // four on from the point, the key-off heard from the tick after it.
    EXPECT_EQ(rig.Ch(0).volEnv.tick, c.resets ? 0 : 4);
    EXPECT_EQ(rig.Ch(0).keyReleased, c.pressed ? 0 : 1);
  }
}

// A key the instrument maps to no sample, and a missing instrument number beside a key-map
// instrument's note, leave the playing note as it is.
TEST_F(ItNoteFixture, EmptyKeysAndMissingInstrumentsAreIgnored) {
  AddFallingInstrument(false);
  const unsigned emptyKey = 4 * 12 + 7;  // G-4
  song.emptyKeys[0][emptyKey / 8] = static_cast<uint8_t>(1u << (emptyKey % 8));
  AddPattern({{{0, Note(kC4, 0, effect::None, 0, 32)}},
              {{0, Note(kG4)}},
              {{0, Note(kC4, 9)}},
              {{0, Note(kC4, kNoInstrument)}},
              {{0, Note(kC4)}}});
  song.initialSpeed = 2;
  StartAndPlayFirstRow();
  const uint32_t period = Ch(0).period;
  Ticks(2);
  EXPECT_EQ(Ch(0).period, period);
  EXPECT_EQ(Ch(0).volume, 32);
  EXPECT_EQ(Ch(0).triggerNote, 0);
  // Instrument 9 is missing: its note is none, and so are the notes after it without an
  // instrument number, until one names an instrument the song has.
  for (int row = 2; row <= 3; ++row) {
    Ticks(2);
    EXPECT_EQ(Ch(0).instrument, 0) << row;
    EXPECT_EQ(Ch(0).volume, 32) << row;
    EXPECT_EQ(Ch(0).triggerNote, 0) << row;
  }
  Ticks(2);
  EXPECT_EQ(Ch(0).triggerNote, 1);
  EXPECT_EQ(Ch(0).volume, 64);
}

// Without compatible Gxx a portamento to another sample plays it from its start at the sliding
// pitch; with it the playing sample goes on.
TEST_F(ItNoteFixture, PortamentoToAnotherSampleByCompatibleGxx) {
  for (const bool compatible : {false, true}) {
    SCOPED_TRACE(compatible);
    ItNoteRig rig;
    rig.song.compatibleGxx = compatible;
    rig.song.portaKeepsSample = compatible;
    SampleRecord other = EngineRig::PlainSample();
    other.cardStart = 0x8000;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddSampleInstrument(other);
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kG4, 1, effect::TonePorta, 1)}}});
    rig.song.initialSpeed = 2;
    rig.StartAndPlayFirstRow();
    const uint32_t period = rig.Ch(0).period;
    rig.Ch(0).voiceAction = 0;  // as the card's pass leaves it
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).voiceStart, compatible ? 0x1000u : 0x8000u);
    EXPECT_EQ(rig.Ch(0).voiceAction, compatible ? 0 : 2);
    EXPECT_EQ(rig.Ch(0).period, period);  // the slide has not moved on the row's tick
  }
}

// An offset beside a tone portamento moves the playing sample there; the intro's rules ignore it.
TEST_F(ItNoteFixture, OffsetBesideATonePortamentoIsTaken) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken);
    ItNoteRig rig;
    rig.player.rules.offsetBesideTonePorta = taken;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kG4, kNoInstrument, effect::SampleOffset, 0x20, 0xE1)}}});
    rig.song.initialSpeed = 2;
    rig.StartAndPlayFirstRow();
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).tonePorta, 1);
    EXPECT_EQ(rig.Ch(0).pendingOffset, taken ? 0x2000 : 0);
  }
}

// A retrigger does not start a note that has ended.
TEST_F(ItNoteFixture, RetriggerLeavesAnEndedNoteSilent) {
  AddSampleInstrument(PlainSample());
  AddPattern(
      {{{0, Note(kC4)}}, {{0, Note(kNoteCut, kNoInstrument)}}, {{0, Effect(effect::Retrigger, 0x01)}}});
  song.initialSpeed = 4;
  StartAndPlayFirstRow();
  Ticks(4);
  VoiceUpdatePass(player);
  Ticks(5);  // the retrigger's row and its first tick after
  EXPECT_EQ(Ch(0).voiceAction, 0);
  player.rules.retriggerSkipsEndedNote = false;  // the intro's rules retrigger it
  Ticks(1);
  EXPECT_EQ(Ch(0).voiceAction, 2);
}

// SE0 is the row's first delay: a later channel's SE2 is not taken.
TEST_F(ItNoteFixture, RowDelayOfZeroWinsTheRow) {
  for (const bool counts : {false, true}) {
    SCOPED_TRACE(counts);
    ItNoteRig rig;
    rig.player.rules.rowDelayOfZeroCounts = counts;
    rig.song.channelCount = 2;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Effect(effect::PatternDelay, 0)}, {1, Effect(effect::PatternDelay, 2)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(1);
    EXPECT_EQ(rig.engine.patternDelayCount, counts ? 1 : 3);
  }
}

// A sample's sustain loop plays while the key is down and the key-off gives the playing voice the
// sample's own loop (or its end); a sample without an instrument plays on after its key-off. The
// intro's rules play the sustain loop for the whole note of a sample without a loop of its own.
TEST(ItNoteRules, SampleSustainLoopUntilTheKeyOff) {
  struct Case {
    RuleSet rules;
    uint8_t ownLoop;   // the record's loop mode
    uint32_t heldEnd;  // voiceEnd while the key is down, and after the key-off
    uint32_t releasedEnd;
    uint8_t releasedLoop;  // loopMode after the key-off
  };
  constexpr uint32_t kStart = 0x1000;
  const Case cases[] = {
      {RuleSet::kTracker, 1, kStart + 0x300, kStart + 0x4000, 1},
      {RuleSet::kTracker, 0, kStart + 0x300, kStart + 0x4000, 0},
      {RuleSet::kIntro, 0, kStart + 0x300, kStart + 0x300, 2},
      {RuleSet::kIntro, 1, kStart + 0x4000, kStart + 0x4000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.rules) << static_cast<int>(c.ownLoop));
    ItNoteRig rig;
    rig.player.rules = RulesFor(ModuleFormat::kIt, c.rules);
    SampleRecord sample = EngineRig::PlainSample();
    sample.loopMode = c.ownLoop;
    rig.AddSampleInstrument(sample);
    rig.song.sustainLoops[0][0] = {0x100, 0x300, 2};
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}});
    rig.song.initialSpeed = 2;
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(rig.Ch(0).voiceEnd, c.heldEnd);
    rig.Ticks(2);
    VoiceUpdatePass(rig.player);
    EXPECT_EQ(rig.Ch(0).voiceEnd, c.releasedEnd);
    EXPECT_EQ(rig.Ch(0).loopMode, c.releasedLoop);
    EXPECT_EQ(rig.Ch(0).loopChanged, 0);
    if (c.rules == RuleSet::kTracker) {
      EXPECT_EQ(rig.Ch(0).volume, 64);
    }
  }
}

// Without the old effects an instrument number alone starts the envelopes again only where it
// names another instrument than the one playing; one that names another sample marks the playing
// voice to go on in that sample's data from where it is.
TEST(ItNoteRules, LoneInstrumentNumberOfAnotherInstrument) {
  for (const uint8_t named : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(named));
    ItNoteRig rig;
    SampleRecord other = EngineRig::PlainSample();
    other.cardStart = 0x8000;
    rig.AddFallingInstrument(false);
    EnvelopeBlock block;
    block.volEnvFlags = 0x01;
    block.volEnvPointCount = 2;
    block.volEnvX = {0, 40};
    block.volEnvY = {64, 0};
    rig.AddEnvelopeInstrument(block, other);
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kNoNote, named)}}});
    rig.song.initialSpeed = 4;
    rig.StartAndPlayFirstRow();
    VoiceUpdatePass(rig.player);  // the card's pass after the note's tick
    rig.Ticks(4);
    EXPECT_EQ(rig.Ch(0).volEnv.tick, 0);  // started again, or held at the sustain point
    EXPECT_EQ(rig.Ch(0).volEnv.point, 0);
    EXPECT_EQ(rig.Ch(0).loopChanged, named == 1 ? 2 : 0);
    if (named == 1) {
      EXPECT_EQ(rig.Ch(0).swapFrom, 0x1000u);
      EXPECT_EQ(rig.Ch(0).voiceStart, 0x8000u);
      EXPECT_EQ(rig.Ch(0).voiceAction, 0);
    }
  }
}

}  // namespace
}  // namespace zorvan::player::test
