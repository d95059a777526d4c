// The rule sets: the table itself, and each switch's behaviour against the intro's on small songs
// built in code.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "player/engine/effects.h"
#include "player/engine/pitch.h"
#include "player/engine/play_rules.h"
#include "player/gus/tempo.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;
constexpr ModuleFormat kFormats[] = {ModuleFormat::kNone, ModuleFormat::kMod, ModuleFormat::kS3m,
                                     ModuleFormat::kXm,   ModuleFormat::kIt,  ModuleFormat::kStm};

bool AnyOn(const PlayRules& rules) {
  for (const RuleSwitch& rule : kRuleSwitches) {
    if (rules.*rule.field) return true;
  }
  return false;
}

TEST(PlayRules, IntroRulesAreOffForEveryFormatAndEverySwitchIsSomeTrackersRule) {
  for (const ModuleFormat format : kFormats) EXPECT_FALSE(AnyOn(RulesFor(format, RuleSet::kIntro)));
  EXPECT_FALSE(AnyOn(RulesFor(ModuleFormat::kNone, RuleSet::kTracker)));
  std::set<std::string_view> names;
  for (const RuleSwitch& rule : kRuleSwitches) {
    SCOPED_TRACE(rule.name);
    EXPECT_TRUE(names.insert(rule.name).second);
    EXPECT_FALSE(rule.what.empty());
    bool used = false;
    for (const ModuleFormat format : kFormats) used = used || RulesFor(format, RuleSet::kTracker).*rule.field;
    EXPECT_TRUE(used);
  }
  EXPECT_EQ(RuleSetNamed("tracker"), RuleSet::kTracker);
  EXPECT_EQ(RuleSetNamed(RuleSetName(RuleSet::kIntro)), RuleSet::kIntro);
  EXPECT_FALSE(RuleSetNamed("Tracker").has_value());
}

// One channel, one instrument without envelopes, the rows given, under `rules`; the first row has
// been played.
struct RulesRig : EngineRig {
  explicit RulesRig(const PlayRules& rules) { player.rules = rules; }
  void Play(const std::vector<Row>& rows, uint8_t speed = 6) {
    song.initialSpeed = speed;
    AddSampleInstrument(PlainSample());
    AddPattern(rows);
    StartAndPlayFirstRow();
  }
  // Plays to the last tick before row 1.
  void ToRowOne() { Ticks(engine.speed - 1); }
};

TEST(PlayRules, KeyOffWithoutEnvelopeFadesSilencesOnceSoALaterVolumeSounds) {
  for (const bool fades : {false, true}) {
    SCOPED_TRACE(fades);
    RulesRig rig(PlayRules{.keyOffWithoutEnvelopeFades = fades});
    rig.Play({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}, {{0, Volume(0x30)}}}, 2);
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).volume, 0);
    EXPECT_EQ(rig.Ch(0).keyReleased, 1);
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).volume, fades ? 0x30 : 0);
    EXPECT_EQ(rig.Ch(0).volumeLevel > 0, fades);
  }
}

// A key-off whose fade-out (two ticks here, no envelope) has come to its end, then a volume.
TEST(PlayRules, FadedNoteStaysSilentThroughALaterVolume) {
  for (const bool staysSilent : {false, true}) {
    SCOPED_TRACE(staysSilent);
    EngineRig rig;
    rig.player.rules = {.keyOffWithoutEnvelopeFades = true, .fadedNoteStaysSilent = staysSilent};
    rig.song.initialSpeed = 4;
    EnvelopeBlock block;
    block.fadeout = 0x4000;
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}, {{0, Volume(0x40)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(8);  // row 2's first tick: the fade-out ended on row 1
    EXPECT_EQ(rig.Ch(0).volume, 0x40);
    EXPECT_EQ(rig.Ch(0).fadeoutVolume, 0);
    EXPECT_EQ(rig.Ch(0).volumeLevel == 0, staysSilent);
  }
}

TEST(PlayRules, NoteDelayRetriggersThePlayingNoteAndED0DelaysNothing) {
  struct Case {
    const char* name;
    bool retriggers;
    RowCell cell;
    std::vector<int> actions;  // voiceAction on the row's ticks 0..3
  };
  const Case cases[] = {
      {"a lone ED2 does nothing", false, Effect(effect::NoteDelay, 2), {0, 0, 0, 0}},
      {"a lone ED2 starts the note again on tick 2", true, Effect(effect::NoteDelay, 2), {0, 0, 2, 0}},
      {"ED0 with a note starts it on tick 1",
       false,
       Note(0x47, kNoInstrument, effect::NoteDelay, 0),
       {0, 2, 0, 0}},
      {"ED0 with a note starts it at once",
       true,
       Note(0x47, kNoInstrument, effect::NoteDelay, 0),
       {2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.noteDelayRetriggers = c.retriggers});
    rig.Play({{{0, Note(kC4)}}, {{0, c.cell}}});
    rig.ToRowOne();
    std::vector<int> actions;
    for (int tick = 0; tick < 4; ++tick) {
      rig.Ch(0).voiceAction = 0;
      rig.Ticks(1);
      actions.push_back(rig.Ch(0).voiceAction);
    }
    EXPECT_EQ(actions, c.actions);
  }
}

TEST(PlayRules, SeparateParameterMemoryKeepsEachEffectsOwnAndNoneForTheColumn) {
  for (const bool separate : {false, true}) {
    SCOPED_TRACE(separate);
    RulesRig rig(PlayRules{.separateParameterMemory = separate});
    rig.Play({{{0, Note(kC4, 0, effect::PortaUp, 0x02)}},
              {{0, Effect(effect::FinePortaUp, 0x00)}},
              {{0, Effect(effect::PortaUp, 0x00)}},
              {{0, Effect(effect::FineVolumeDown, 0x00, 0x70)}}},
             1);
    EXPECT_EQ(rig.Ch(0).effectParam, 2);
    rig.Ticks(1);  // E10: the shared memory gives 2; its own memory has nothing yet
    EXPECT_EQ(rig.Ch(0).periodDelta, separate ? 0 : -8);
    rig.Ticks(1);  // 100: its own memory
    EXPECT_EQ(rig.Ch(0).effectParam, 2);
    const uint16_t volume = rig.Ch(0).volume;
    rig.Ticks(1);  // EB0 with a column fine slide down of 0: neither has a memory of its own yet
    EXPECT_EQ(rig.Ch(0).volume, separate ? volume : volume - 4);
  }
}

TEST(PlayRules, NoParameterMemoryLeavesAZeroParameterZero) {
  for (const bool none : {false, true}) {
    SCOPED_TRACE(none);
    RulesRig rig(PlayRules{.noParameterMemory = none});
    rig.Play({{{0, Note(kC4, 0, effect::PortaUp, 0x02)}},
              {{0, Effect(effect::PortaUp, 0x00)}},
              {{0, Effect(effect::VolumeSlide, 0x00)}}},
             2);
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).periodDelta, -8);
    rig.Ticks(2);  // 100: the last parameter, or nothing
    EXPECT_EQ(rig.Ch(0).periodDelta, none ? 0 : -8);
    const uint16_t volume = rig.Ch(0).volume;
    rig.Ticks(2);  // A00: a slide down by the last parameter, or nothing
    EXPECT_EQ(rig.Ch(0).volume, none ? volume : volume - 2);
    EXPECT_EQ(rig.Ch(0).effectParam, none ? 0 : 2);
  }
}

TEST(PlayRules, OffsetBesideATonePortamentoIsNotRememberedWhereMemoriesAreSeparate) {
  RulesRig rig(PlayRules{.separateParameterMemory = true});
  rig.Play({{{0, Note(kC4)}},
            {{0, Note(0x44, kNoInstrument, effect::SampleOffset, 0x10, 0xE8)}},
            {{0, Note(kC4, kNoInstrument, effect::SampleOffset, 0x00)}}},
           1);
  rig.Ticks(1);
  EXPECT_EQ(rig.Ch(0).pendingOffset, 0);
  rig.Ticks(1);
  EXPECT_EQ(rig.Ch(0).pendingOffset, 0);
  EXPECT_EQ(rig.Ch(0).parameterMemory[effect::SampleOffset], 0);
}

TEST(PlayRules, TempoChangeAfterFirstTickAndTempo32) {
  struct Case {
    PlayRules rules;
    uint8_t parameter;
    std::vector<int> tempos;  // on the row's ticks 0, 1 and 2
  };
  const Case cases[] = {
      {{}, 0x50, {0x50, 0x50, 0x50}},
      {{.tempoChangeAfterFirstTick = true}, 0x50, {125, 0x50, 0x50}},
      {{}, 0x20, {125, 125, 125}},
      {{.tempo32IsATempo = true}, 0x20, {32, 32, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    RulesRig rig(c.rules);
    rig.Play({{{0, Note(kC4)}}, {{0, Effect(effect::SetTempo, c.parameter)}}});
    rig.ToRowOne();
    std::vector<int> tempos;
    for (int tick = 0; tick < 3; ++tick) {
      rig.Ticks(1);
      tempos.push_back(rig.engine.tempo);
    }
    EXPECT_EQ(tempos, c.tempos);
  }
}

// Ticks a second at the card timer's 1250 interrupts a second: the intro's player rounds them down.
TEST(PlayRules, ExactTickRateKeepsTheTempoFraction) {
  struct Case {
    bool exact;
    uint8_t tempoMode;
    uint8_t tempo;
    double ticksPerSecond;
  };
  const Case cases[] = {
      {false, 0, 32, 12},   {true, 0, 32, 12.8}, {false, 0, 125, 50}, {true, 0, 125, 50},
      {false, 0, 255, 102}, {true, 0, 255, 102}, {false, 1, 33, 13},  {true, 1, 33, 13.2},
      {false, 0, 150, 60},  {true, 0, 150, 60},  {false, 0, 200, 80}, {true, 0, 201, 80.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exact << " " << int{c.tempoMode} << " " << int{c.tempo});
    RulesRig rig(PlayRules{.exactTickRate = c.exact});
    rig.song.tempoMode = c.tempoMode;
    TempoToIncrement(rig.player, c.tempo);
    EXPECT_NEAR(rig.player.gus.TickIncrement * 1250.0 / 4294967296.0, c.ticksPerSecond, 1e-6);
  }
}

// MOD's note delay (ED3, bit 7: the row's volume stays) beside the quieter second instrument.
TEST(PlayRules, NoteDelayTakesVolumeAtOnceGivesTheNamedSamplesVolumeOnTheFirstTick) {
  for (const bool atOnce : {false, true}) {
    SCOPED_TRACE(atOnce);
    RulesRig rig(PlayRules{.noteDelayTakesVolumeAtOnce = atOnce});
    rig.AddSampleInstrument(EngineRig::PlainSample(20));  // instrument 0; Play adds the loud one
    rig.Play({{{0, Note(kC4, 1)}}, {{0, Note(0x42, 0, effect::NoteDelay, 0x83)}}});
    rig.ToRowOne();
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).volume, atOnce ? 20 : 64);
    EXPECT_EQ(rig.Ch(0).noteSemitone, 0);  // the note itself still waits
    rig.Ticks(3);
    EXPECT_EQ(rig.Ch(0).volume, 20);
    EXPECT_EQ(rig.Ch(0).noteSemitone, 2);
  }
}

// ED3 at speed 2 never reaches its tick; the next row has no note, a note, or an effect alone.
TEST(PlayRules, LateNoteDelayPitchesTheNextRow) {
  struct Case {
    const char* name;
    bool pitches;
    RowCell next;
    int semitone;  // the channel's note on the next row's first tick
    int action;    // and its voiceAction there
  };
  const Case cases[] = {
      {"the delayed note never sounds", false, Effect(effect::None, 0), 0, 0},
      {"its pitch comes without a new start", true, Effect(effect::None, 0), 2, 0},
      {"beside a slide too", true, Effect(effect::PortaDown, 0x10), 2, 0},
      {"the next row's own note wins", true, Note(0x45), 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.lateNoteDelayPitchesNextRow = c.pitches});
    rig.Play({{{0, Note(kC4)}}, {{0, Note(0x42, kNoInstrument, effect::NoteDelay, 0x83)}}, {{0, c.next}}}, 2);
    rig.ToRowOne();
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).noteSemitone, 0);
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).noteSemitone, c.semitone);
    EXPECT_EQ(rig.Ch(0).voiceAction, c.action);
    if (c.pitches) {
      EXPECT_EQ(rig.Ch(0).period, NotePeriod(4096, c.semitone, 4));
    }
  }
}

TEST(PlayRules, RetriggerOnTickMultiplesCountsTheRowsTicks) {
  struct Case {
    const char* name;
    bool multiples;
    RowCell cell;
    std::vector<int> actions;  // voiceAction on the row's ticks 0..5
  };
  const Case cases[] = {
      {"E93 without a note counts across the row's start",
       false,
       Effect(effect::Retrigger, 3),
       {0, 0, 0, 2, 0, 0}},
      {"E93 without a note: ticks 0 and 3", true, Effect(effect::Retrigger, 3), {2, 0, 0, 2, 0, 0}},
      {"E93 beside a note: its start, then tick 3",
       true,
       Note(kC4, kNoInstrument, effect::Retrigger, 3),
       {2, 0, 0, 2, 0, 0}},
      {"E92 without a note: ticks 0, 2 and 4", true, Effect(effect::Retrigger, 2), {2, 0, 2, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.retriggerOnTickMultiples = c.multiples});
    rig.Play({{{0, Note(kC4)}}, {{0, c.cell}}});
    rig.ToRowOne();
    std::vector<int> actions;
    for (int tick = 0; tick < 6; ++tick) {
      rig.Ch(0).voiceAction = 0;
      rig.Ticks(1);
      actions.push_back(rig.Ch(0).voiceAction);
    }
    EXPECT_EQ(actions, c.actions);
  }
}

// voiceAction on each tick of `rows` rows from row 1 on (row 0 holds a note).
std::vector<int> RetriggerActions(RulesRig& rig, int rows) {
  rig.ToRowOne();
  std::vector<int> actions;
  for (int tick = 0; tick < rows * rig.engine.speed; ++tick) {
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    actions.push_back(rig.Ch(0).voiceAction);
  }
  return actions;
}

TEST(PlayRules, MultiRetriggerKeepsItsCountAcrossRows) {
  struct Case {
    const char* name;
    bool ownCount;
    std::vector<RowCell> cells;  // rows 1 and 2
    std::vector<int> actions;    // voiceAction on their ticks, speed 4
  };
  const RowCell r03 = Effect(effect::MultiRetrigger, 0x03);
  const Case cases[] = {
      {"as E9x: from the second tick of its first row", false, {r03, r03}, {0, 0, 0, 2, 0, 0, 2, 0}},
      {"its own count runs on from row to row", true, {r03, r03}, {0, 0, 2, 0, 0, 2, 0, 0}},
      {"a volume of its row skips the first tick",
       true,
       {r03, Effect(effect::MultiRetrigger, 0x03, 0x30)},
       {0, 0, 2, 0, 0, 0, 2, 0}},
      {"volume 0 does not",
       true,
       {r03, Effect(effect::MultiRetrigger, 0x03, 0x00)},
       {0, 0, 2, 0, 0, 2, 0, 0}},
      {"an instrument number starts it again",
       true,
       {r03, Note(kNoNote, 0, effect::MultiRetrigger, 0x03)},
       {0, 0, 2, 0, 0, 0, 2, 0}},
      {"but not beside a key-off",
       true,
       {r03, Note(kKeyOff, 0, effect::MultiRetrigger, 0x03)},
       {0, 0, 2, 0, 0, 2, 0, 0}},
      {"a zero interval keeps the last",
       true,
       {r03, Effect(effect::MultiRetrigger, 0x80)},
       {0, 0, 2, 0, 0, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.multiRetriggerKeepsItsCount = c.ownCount});
    rig.Play({{{0, Note(kC4)}}, {{0, c.cells[0]}}, {{0, c.cells[1]}}}, 4);
    EXPECT_EQ(RetriggerActions(rig, 2), c.actions);
  }
}

TEST(PlayRules, MultiRetriggerVolumeChangesAsTheTrackerReckonsThem) {
  struct Case {
    uint8_t parameter;
    uint8_t volume;  // of the row, or none
    int after;       // the volume after the first retrigger, from 64 (or the row's)
  };
  const Case cases[] = {{0x61, kNoVolume, 44}, {0xE1, 0x20, 0x20},    {0xE1, kNoVolume, 64},
                        {0x71, kNoVolume, 32}, {0x51, kNoVolume, 48}, {0x61, 0x00, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.parameter} << " " << int{c.volume});
    RulesRig rig(PlayRules{.multiRetriggerKeepsItsCount = true});
    rig.Play({{{0, Note(kC4)}}, {{0, Effect(effect::MultiRetrigger, c.parameter, c.volume)}}}, 4);
    rig.ToRowOne();
    rig.Ticks(c.volume == kNoVolume || c.volume == 0 ? 1 : 2);
    EXPECT_EQ(rig.Ch(0).voiceAction, 2);
    EXPECT_EQ(rig.Ch(0).volume, c.after);
  }
}

TEST(PlayRules, RetriggerOnLaterTicksLeavesTheRowsFirstTick) {
  struct Case {
    const char* name;
    bool later;
    RowCell cell;
    std::vector<int> actions;  // voiceAction on the ticks of rows 1 and 2, speed 6
  };
  const Case cases[] = {
      {"E92 counting across rows", false, Effect(effect::Retrigger, 2), {0, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0}},
      {"E92 on the later ticks alone",
       true,
       Effect(effect::Retrigger, 2),
       {0, 0, 2, 0, 2, 0, 0, 0, 2, 0, 2, 0}},
      {"E90 on every tick", false, Effect(effect::Retrigger, 0), {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {"E90 on the first tick alone",
       true,
       Effect(effect::Retrigger, 0),
       {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.retriggerOnLaterTicks = c.later});
    rig.Play({{{0, Note(kC4)}}, {{0, c.cell}}, {{0, c.cell}}});
    EXPECT_EQ(RetriggerActions(rig, 2), c.actions);
  }
}

TEST(PlayRules, RetriggerOnLaterTicksRestartsTheEnvelopes) {
  RulesRig rig(PlayRules{.retriggerOnLaterTicks = true});
  rig.Play({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}, {{0, Effect(effect::Retrigger, 3)}}});
  rig.ToRowOne();
  rig.Ticks(rig.engine.speed);
  EXPECT_EQ(rig.Ch(0).keyReleased, 1);
  rig.Ch(0).voiceAction = 0;
  rig.Ticks(4);
  EXPECT_EQ(rig.Ch(0).voiceAction, 2);
  EXPECT_EQ(rig.Ch(0).keyReleased, 0);
  EXPECT_EQ(rig.Ch(0).fadeoutVolume, 0x8000);
}

// The channel's volume on each tick of `rows` rows from row 1 on (row 0 holds a note).
std::vector<int> VolumesByTick(RulesRig& rig, int rows) {
  rig.ToRowOne();
  std::vector<int> volumes;
  for (int tick = 0; tick < rows * rig.engine.speed; ++tick) {
    rig.Ticks(1);
    volumes.push_back(rig.Ch(0).volume);
  }
  return volumes;
}

TEST(PlayRules, TremorCountsOnAcrossRowsFromTheStartOnlyAtAnInstrument) {
  RulesRig rig(PlayRules{.tremorCountsOnAcrossRows = true});
  const RowCell t12 = Effect(effect::Tremor, 0x12);  // on 2 ticks, off 3
  rig.Play({{{0, Note(kC4)}},
            {{0, t12}},
            {},                                           // the silence stays, the count waits
            {{0, Effect(effect::Tremor, 0)}},             // T00 goes on with 12: two more silent ticks
            {{0, Note(kNoNote, 0, effect::Tremor, 0)}}},  // the instrument: from the start, and its volume
           4);
  EXPECT_EQ(VolumesByTick(rig, 4), (std::vector<int>{64, 64, 64, 0, 0, 0, 0, 0, 0, 0, 0, 64, 64, 64, 64, 0}));
}

TEST(PlayRules, FrequencyFromExactPeriodKeepsHighNotesInTune) {
  struct Case {
    uint8_t note;          // octave in the high nibble
    double semitones;      // above C-4
    uint32_t wholePeriod;  // the period rounded down to whole steps
  };
  const Case cases[] = {{0x40, 0, 1712}, {0x7B, 47, 113}, {0x66, 30, 302}};
  for (const Case& c : cases) {
    for (const bool linear : {false, true}) {
      for (const bool exact : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int{c.note} << " linear " << linear << " exact " << exact);
        RulesRig rig(PlayRules{.frequencyFromExactPeriod = exact});
        rig.song.linearFrequencies = linear ? 1 : 0;
        rig.Play({{{0, Note(c.note)}}});
        const double inTune = 332528 / (1712 / std::exp2(c.semitones / 12));
        const int frequency = rig.Ch(0).frequency;
        if (exact && linear) {
          EXPECT_NEAR(frequency, inTune, 1.5);
        } else {
          EXPECT_EQ(frequency, static_cast<int>(332528 / c.wholePeriod));
        }
      }
    }
  }
}

TEST(PlayRules, TremoloRampFollowsVibratoRisesInEachHalfUnlessTheVibratoIsPastItsMiddle) {
  struct Case {
    const char* name;
    bool follows;
    RowCell before;            // row 1; row 2 is 78F on the ramp-down waveform, from volume 32
    std::vector<int> volumes;  // on row 2's ticks 1..5
  };
  const Case cases[] = {
      {"the ramp down", false, {}, {64, 62, 47, 32, 17}},
      {"a ramp up in each half", true, {}, {32, 47, 62, 64, 32}},
      {"turned over by the vibrato's second half", true, Effect(effect::Vibrato, 0x80), {64, 64, 61, 46, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.tremoloRampFollowsVibrato = c.follows});
    rig.Play({{{0, Note(kC4, 0, effect::TremoloWaveform, 1, 0x20)}},
              {{0, c.before}},
              {{0, Effect(effect::Tremolo, 0x8F)}}});
    rig.ToRowOne();
    rig.Ticks(rig.engine.speed + 1);
    std::vector<int> volumes;
    for (int tick = 1; tick < 6; ++tick) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes);
  }
}

TEST(PlayRules, SlidPitchRoundsToNearestSemitoneInGlissandoAndArpeggio) {
  struct Case {
    const char* name;
    bool nearest;
    uint8_t slide;       // E1x fine slide before the arpeggio, in 1/16 semitones
    int glissandoTicks;  // 3xx ticks of 1/16 semitone before the glissando's pitch is read
    int semitone;        // above C-4 that both sound
  };
  const Case cases[] = {
      {"down: a whole semitone short", false, 15, 15, 0},
      {"nearest: half way stays", true, 8, 8, 0},
      {"nearest: beyond half way goes up", true, 9, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      RulesRig rig(PlayRules{.slidPitchRoundsToNearestSemitone = c.nearest});
      rig.song.linearFrequencies = 1;
      rig.Play({{{0, Note(kC4)}},
                {{0, Effect(effect::FinePortaUp, c.slide)}},
                {{0, Effect(effect::Arpeggio, 0x0C)}}});
      rig.ToRowOne();
      rig.Ticks(rig.engine.speed + 1);
      EXPECT_EQ(rig.Ch(0).arpeggioFrequency[1],
                StepFrequency(PitchModeOf(rig.player), 4096, c.semitone * 64, 5));
    }
    {
      RulesRig rig(PlayRules{.slidPitchRoundsToNearestSemitone = c.nearest});
      rig.song.linearFrequencies = 1;
      rig.Play(
          {{{0, Note(kC4, 0, effect::Glissando, 1)}}, {{0, Note(0x50, kNoInstrument, effect::TonePorta, 1)}}},
          20);
      rig.ToRowOne();
      rig.Ticks(1 + c.glissandoTicks);
      EXPECT_EQ(rig.Ch(0).frequency, StepFrequency(PitchModeOf(rig.player), 4096, c.semitone * 64, 4));
    }
  }
}

TEST(PlayRules, LoopAndBreakShareTheTargetRow) {
  struct Case {
    const char* name;
    bool shared;
    Row loopRow;                            // row 2 of pattern 0; row 1 holds E60 on channel 1
    std::vector<std::pair<int, int>> rows;  // order and row of the row starts from row 2 on
  };
  const RowCell loopOnce = Effect(effect::PatternLoop, 1);
  const Case cases[] = {
      {"the loop first, the break on the row after it",
       false,
       {{0, Effect(effect::PatternBreak, 3)}, {1, loopOnce}},
       {{0, 2}, {0, 1}, {1, 3}, {0, 0}}},
      {"the loop's row, at the next order",
       true,
       {{0, Effect(effect::PatternBreak, 3)}, {1, loopOnce}},
       {{0, 2}, {1, 1}, {1, 2}, {1, 3}}},
      {"the break's row where it comes later",
       true,
       {{1, loopOnce}, {2, Effect(effect::PatternBreak, 3)}},
       {{0, 2}, {1, 3}, {0, 0}, {0, 1}}},
      {"a loop alone names the next pattern's first row",
       true,
       {{1, loopOnce}},
       {{0, 2}, {0, 1}, {0, 2}, {0, 3}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.loopAndBreakShareTheTargetRow = c.shared});
    rig.song.channelCount = 3;
    rig.song.initialSpeed = 1;
    rig.AddSampleInstrument(RulesRig::PlainSample());
    rig.AddPattern({{}, {{1, Effect(effect::PatternLoop, 0)}}, c.loopRow}, 4);
    rig.AddPattern({}, 4);
    rig.StartAndPlayFirstRow();
    rig.Ticks(1);
    std::vector<std::pair<int, int>> rows;
    for (size_t n = 0; n < c.rows.size(); ++n) {
      rig.Ticks(1);
      rows.emplace_back(rig.engine.orderToDecode, rig.engine.decodedRow);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(PlayRules, OffsetMovesSampleStartUntilTheNextInstrumentNumber) {
  RulesRig rig(PlayRules{.offsetMovesSampleStart = true});
  rig.Play({{{0, Note(kC4, 0, effect::SampleOffset, 0x08)}},  // plays at 800h, moves the start to 1000h
            {{0, Note(kC4)}},                                 // with its instrument: from 0
            {{0, Note(kC4, kNoInstrument, effect::SampleOffset, 0x04)}},  // at 400h, start at 800h
            {{0, Effect(effect::SampleOffset, 0x04)}},                    // no note: the start moves to C00h
            {{0, Note(kC4, kNoInstrument)}}},                             // from there
           1);
  std::vector<uint32_t> offsets = {rig.Ch(0).pendingOffset};
  for (int row = 1; row < 5; ++row) {
    rig.Ch(0).pendingOffset = 0;
    rig.Ticks(1);
    offsets.push_back(rig.Ch(0).pendingOffset);
  }
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0x800, 0, 0x400, 0, 0xC00}));
}

// S3M's offsets; the sample is 4000h points long.
TEST(PlayRules, OffsetKeptForNotesSetsTheStartWithoutAddingUp) {
  struct Step {
    uint32_t offset;
    int action;
  };
  const std::vector<Row> rows = {
      {{0, Note(kC4, 0, effect::SampleOffset, 0x08)}},              // at 800h
      {{0, Note(kC4, kNoInstrument)}},                              // kept: at 800h again
      {{0, Note(kC4, kNoInstrument, effect::SampleOffset, 0x10)}},  // at 1000h, not 1800h
      {{0, Note(kC4)}},                                             // an instrument: from 0
      {{0, Note(kC4, 0, effect::SampleOffset, 0x40)}},              // past the end
  };
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    RulesRig rig(PlayRules{.offsetKeptForNotes = kept});
    rig.Play(rows, 1);
    std::vector<Step> steps = {{rig.Ch(0).pendingOffset, rig.Ch(0).voiceAction}};
    for (size_t row = 1; row < rows.size(); ++row) {
      rig.Ch(0).pendingOffset = rig.Ch(0).voiceAction = 0;
      rig.Ticks(1);
      steps.push_back({rig.Ch(0).pendingOffset, rig.Ch(0).voiceAction});
    }
    const std::vector<std::pair<int, int>> expected =
        kept ? std::vector<std::pair<int, int>>{{0x800, 2}, {0x800, 2}, {0x1000, 2}, {0, 2}, {0, 1}}
             : std::vector<std::pair<int, int>>{{0x800, 2}, {0, 2}, {0x1000, 2}, {0, 2}, {0, 2}};
    for (size_t row = 0; row < rows.size(); ++row) {
      EXPECT_EQ(steps[row].offset, expected[row].first) << "row " << row;
      EXPECT_EQ(steps[row].action, expected[row].second) << "row " << row;
    }
  }
}

// A loop from 3000h to the end at 4000h: a start at 4800h plays the loop from 3000h.
// A loop from 3000h to the end at 4000h: an offset of 4800h is 800h into the loop's second round.
TEST(PlayRules, OffsetPastEndPlaysLoopWrapsIntoTheLoop) {
  for (const bool plays : {false, true}) {
    SCOPED_TRACE(plays);
    RulesRig rig(PlayRules{.offsetKeptForNotes = true, .offsetPastEndPlaysLoop = plays});
    SampleRecord looped = EngineRig::PlainSample();
    looped.loopMode = 1;
    looped.loopStart = 0x3000;
    rig.AddSampleInstrument(looped);
    rig.Play({{{0, Note(kC4, 0, effect::SampleOffset, 0x48)}}}, 1);
    EXPECT_EQ(rig.Ch(0).pendingOffset, plays ? 0x3800 : 0);
    EXPECT_EQ(rig.Ch(0).voiceAction, plays ? 2 : 1);
  }
}

// Instrument 0 is a quiet sample elsewhere on the card, 1 an empty one, 2 the loud one playing.
TEST(PlayRules, TonePortaTakesOnlyVolume) {
  struct Case {
    const char* name;
    bool onlyVolume;
    uint8_t instrument;
    int volume;
    uint32_t voiceStart;
    uint32_t sampleLength;
  };
  const Case cases[] = {
      {"the named sample plays", false, 0, 20, 0x8000, 0x4000},
      {"its volume on the playing sample", true, 0, 20, 0x1000, 0x4000},
      {"the empty sample takes its place", false, 1, 64, 0x1000, 0},
      {"an empty sample changes nothing", true, 1, 64, 0x1000, 0x4000},
      {"a missing instrument silences", false, 9, 0, 0, 0x4000},
      {"a missing instrument changes nothing", true, 9, 64, 0x1000, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.tonePortaTakesOnlyVolume = c.onlyVolume});
    SampleRecord quiet = EngineRig::PlainSample(20);
    quiet.cardStart = 0x8000;
    rig.AddSampleInstrument(quiet);
    SampleRecord empty = EngineRig::PlainSample();
    empty.length = empty.storedLength = 0;
    rig.AddSampleInstrument(empty);
    rig.Play({{{0, Note(kC4, 2)}}, {{0, Note(0x47, c.instrument, effect::TonePorta, 0x10)}}}, 1);
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).volume, c.volume);
    EXPECT_EQ(rig.Ch(0).voiceStart, c.voiceStart);
    EXPECT_EQ(rig.Ch(0).sampleLength, c.sampleLength);
    EXPECT_EQ(rig.Ch(0).voiceAction, 0);
  }
}

}  // namespace
}  // namespace zorvan::player::test

namespace zorvan::player::test {
namespace {

TEST(PlayRules, KeyOffEffectByTheRules) {
  struct Case {
    const char* name;
    bool onItsTick;
    uint8_t tick;
    int started;                // voiceAction on the row's first tick
    std::vector<int> released;  // keyReleased on the row's ticks 0..4
  };
  const Case cases[] = {
      {"K03 is a key-off note at once", false, 3, 0, {1, 1, 1, 1, 1}},
      {"K03 plays its note, then releases on tick 3", true, 3, 2, {0, 0, 0, 1, 1}},
      {"K00 hides its note and releases at once", true, 0, 0, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRig rig(PlayRules{.keyOffEffectOnItsTick = c.onItsTick});
    rig.Play({{{0, Note(kC4)}}, {{0, Note(0x47, 0, effect::KeyOff, c.tick)}}});
    rig.ToRowOne();
    rig.Ch(0).voiceAction = 0;
    std::vector<int> released;
    for (int tick = 0; tick < 5; ++tick) {
      rig.Ticks(1);
      if (tick == 0) {
        EXPECT_EQ(rig.Ch(0).voiceAction, c.started);
      }
      released.push_back(rig.Ch(0).keyReleased);
    }
    EXPECT_EQ(released, c.released);
  }
}

// K00 is a key-off note in place of its note: the note is never started, but an instrument number
// beside it gives the released note the instrument's volume again, as beside a key-off note.
TEST(PlayRules, KeyOffEffectAtTickZeroKeepsTheInstrumentNumber) {
  const RowCell cells[] = {Note(kNoNote, 0, effect::KeyOff, 0), Note(kC4, 0, effect::KeyOff, 0)};
  for (const RowCell& cell : cells) {
    SCOPED_TRACE(int{cell.note});
    RulesRig rig(PlayRules{.keyOffWithoutEnvelopeFades = true, .keyOffEffectOnItsTick = true});
    rig.Play({{{0, Note(kC4)}}, {{0, cell}}});
    rig.ToRowOne();
    rig.Ch(0).voiceAction = 0;
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).voiceAction, 0);
    EXPECT_EQ(rig.Ch(0).keyReleased, 1);
    EXPECT_EQ(rig.Ch(0).volume, 64);
  }
}

// A row with a fine volume slide on channel 0 and an EEx on each of channels 1 and 2, then a plain
// row, at speed 2: how many row starts the first row takes, and the volume the slide leaves (once
// per row start, or once where a repeated row has no first tick).
TEST(PlayRules, RowDelaysByTheRules) {
  struct Case {
    const char* name;
    PlayRules rules;
    uint8_t middle, right;  // the two EEx parameters
    int rowStarts;
    int volume;
  };
  const Case cases[] = {
      {"the first non-zero EEx", {}, 0, 2, 3, 64 - 3 * 4},
      {"EE0 on the right is none", {.lastRowDelayWins = true}, 2, 0, 1, 64 - 4},
      {"the rightmost EEx", {.lastRowDelayWins = true}, 3, 1, 2, 64 - 2 * 4},
      {"one first tick", {.lastRowDelayWins = true, .repeatedRowHasNoFirstTick = true}, 0, 2, 3, 64 - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.player.rules = c.rules;
    rig.song.initialSpeed = 2;
    rig.song.channelCount = 3;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::FineVolumeDown, 4)},
                     {1, Effect(effect::PatternDelay, c.middle)},
                     {2, Effect(effect::PatternDelay, c.right)}},
                    {}});
    rig.StartAndPlayFirstRow();
    int ticks = 1;
    for (; ticks < 20; ++ticks) {
      rig.Ticks(1);
      if (rig.engine.decodedRow != 0) break;
    }
    EXPECT_EQ(ticks / 2, c.rowStarts);
    EXPECT_EQ(rig.Ch(0).volume, c.volume);
  }
}

// A volume envelope from 64 down to 0 over 4 ticks: its values on the note's first five ticks,
// for a note on the row and for one delayed by ED2.
TEST(PlayRules, EnvelopeStartsOnItsFirstPointOnTheNotesFirstTick) {
  struct Case {
    bool onFirstPoint;
    RowCell cell;
    std::vector<int> values;
  };
  const Case cases[] = {
      {false, Note(kC4), {48, 32, 16, 0, 0}},
      {true, Note(kC4), {64, 48, 32, 16, 0}},
      {true, Note(kC4, 0, effect::NoteDelay, 2), {64, 48, 32, 16, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onFirstPoint << " " << int{c.cell.effect});
    EngineRig rig;
    rig.player.rules = {.noteDelayRetriggers = true, .envelopeStartsOnItsFirstPoint = c.onFirstPoint};
    rig.song.format = ModuleFormat::kXm;
    rig.song.initialSpeed = 8;
    EnvelopeBlock block;
    block.volEnvFlags = 1;
    block.volEnvPointCount = 2;
    block.volEnvX[1] = 4;
    block.volEnvY[0] = 64;
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, c.cell}}});
    rig.StartAndPlayFirstRow();
    if (c.cell.effect == effect::NoteDelay) rig.Ticks(2);
    std::vector<int> values = {rig.Ch(0).volEnv.value};
    for (int tick = 1; tick < 5; ++tick) {
      rig.Ticks(1);
      values.push_back(rig.Ch(0).volEnv.value);
    }
    EXPECT_EQ(values, c.values);
  }
}

// A key-off delayed by ED1 (no volume envelope): on its tick the note falls silent but is not
// released, and the row's volume, or an instrument number's, sounds from then on.
TEST(PlayRules, DelayedKeyOffTakesTheRowsVolume) {
  struct Case {
    RowCell cell;
    int volume;
  };
  const Case cases[] = {
      {Note(kKeyOff, kNoInstrument, effect::NoteDelay, 1), 0},
      {Note(kKeyOff, kNoInstrument, effect::NoteDelay, 1, 0x20), 0x20},
      {Note(kKeyOff, 0, effect::NoteDelay, 1), 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.cell.instrument} << " " << int{c.cell.volume});
    RulesRig rig(PlayRules{.noteDelayRetriggers = true, .loneInstrumentKeepsSample = true});
    rig.Play({{{0, Note(kC4, 0, effect::None, 0, 0x30)}}, {{0, c.cell}}});
    rig.ToRowOne();
    rig.Ticks(3);
    EXPECT_EQ(rig.Ch(0).volume, c.volume);
    EXPECT_EQ(rig.Ch(0).keyReleased, 0);
  }
}

// ED2 with an instrument number and no note plays the last note again with that instrument, on
// tick 2: until then the playing note keeps its own (instrument 0, at volume 20h).
TEST(PlayRules, DelayWithoutANoteTakesItsInstrumentOnItsTick) {
  RulesRig rig(PlayRules{.noteDelayRetriggers = true, .loneInstrumentKeepsSample = true});
  SampleRecord other = EngineRig::PlainSample(0x20);
  other.cardStart = 0x8000;
  rig.AddSampleInstrument(other);
  rig.Play({{{0, Note(kC4)}}, {{0, Note(kNoNote, 1, effect::NoteDelay, 2)}}});
  rig.ToRowOne();
  const uint32_t firstStart = rig.Ch(0).voiceStart;
  rig.Ticks(2);  // row 1, ticks 0 and 1
  EXPECT_EQ(rig.Ch(0).instrument, 0);
  EXPECT_EQ(rig.Ch(0).voiceStart, firstStart);
  EXPECT_EQ(rig.Ch(0).volume, 0x20);
  rig.Ch(0).voiceAction = 0;
  rig.Ticks(1);
  EXPECT_EQ(rig.Ch(0).instrument, 1);
  EXPECT_NE(rig.Ch(0).voiceStart, firstStart);
  EXPECT_EQ(rig.Ch(0).volume, 64);
  EXPECT_EQ(rig.Ch(0).voiceAction, 2);
}

// A note delayed by ED1 beside a column tone portamento, in a song whose portamentos keep the
// sample: on its tick the delayed note starts its own instrument's sample.
TEST(PlayRules, DelayedNoteBesideAPortamentoStartsItsOwnSample) {
  RulesRig rig(PlayRules{.noteDelayRetriggers = true});
  rig.song.portaKeepsSample = true;
  SampleRecord other = EngineRig::PlainSample();
  other.cardStart = 0x8000;
  rig.AddSampleInstrument(other);
  rig.Play({{{0, Note(kC4, 1)}}, {{0, Note(kC4, 0, effect::NoteDelay, 1, 0xE9)}}});
  rig.ToRowOne();
  const uint32_t firstStart = rig.Ch(0).voiceStart;
  rig.Ticks(2);  // row 1, ticks 0 and 1
  EXPECT_NE(rig.Ch(0).voiceStart, firstStart);
  EXPECT_EQ(rig.Ch(0).voiceStart, 0x8000u);
  EXPECT_EQ(rig.Ch(0).instrument, 0);
}

// A panning envelope from the middle to the left, held there by its sustain point from tick 2,
// then on to the right: a key-off on tick 8 lets it go on, or where the sustain outlasts the
// key-off, never.
TEST(PlayRules, PanSustainOutlastsKeyOffOnceItHeld) {
  for (const bool outlasts : {false, true}) {
    SCOPED_TRACE(outlasts);
    EngineRig rig;
    rig.player.rules = {.panSustainOutlastsKeyOff = outlasts};
    rig.song.format = ModuleFormat::kXm;
    rig.song.initialSpeed = 8;
    EnvelopeBlock block;
    block.panEnvFlags = 0x03;  // on, with a sustain point
    block.panEnvPointCount = 3;
    block.panEnvX = {0, 2, 12};
    block.panEnvY = {32, 0, 64};
    block.panEnvSustain = 1;
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(7);
    EXPECT_EQ(rig.Ch(0).panEnv.value, 0);
    rig.Ticks(12);
    EXPECT_EQ(rig.Ch(0).keyReleased, 1);
    EXPECT_EQ(rig.Ch(0).panEnv.value, outlasts ? 0 : 64);
  }
}

// L10 beside a note whose instrument has a panning envelope and a volume envelope with or without
// its sustain switched on: where the panning envelope ends up.
TEST(PlayRules, PanPositionNeedsVolumeSustain) {
  struct Case {
    bool needsSustain;
    uint8_t volumeFlags;
    bool moved;
  };
  const Case cases[] = {{false, 0x01, true}, {true, 0x01, false}, {true, 0x03, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.needsSustain << " " << int{c.volumeFlags});
    EngineRig rig;
    rig.player.rules = {.panPositionNeedsVolumeSustain = c.needsSustain};
    rig.song.format = ModuleFormat::kXm;
    EnvelopeBlock block;
    block.volEnvFlags = c.volumeFlags;
    block.volEnvPointCount = 2;
    block.volEnvX = {0, 100};
    block.volEnvY = {64, 64};
    block.volEnvSustain = 1;
    block.panEnvFlags = 0x01;
    block.panEnvPointCount = 2;
    block.panEnvX = {0, 100};
    block.panEnvY = {32, 32};
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::SetEnvelopePosition, 0x10)}}});
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(rig.Ch(0).panEnv.tick >= 0x10, c.moved) << rig.Ch(0).panEnv.tick;
  }
}

// Orders and rows of the row ticks of a song whose first pattern leaves with `jump` on a row
// delayed by EE1, at speed 2.
std::vector<std::pair<int, int>> RowsAfterADelayedJump(const PlayRules& rules, RowCell jump) {
  EngineRig rig;
  rig.player.rules = rules;
  rig.song.initialSpeed = 2;
  rig.song.channelCount = 2;
  rig.AddSampleInstrument(EngineRig::PlainSample());
  rig.AddPattern({{{0, Effect(effect::PatternDelay, 1)}, {1, jump}}}, 4);
  rig.AddPattern({}, 4);
  rig.Start();
  std::vector<std::pair<int, int>> positions;
  while (positions.size() < 4) {
    const bool rowTick = rig.engine.tickCountdown == 1;
    PlayerTick(rig.player);
    if (rowTick) positions.emplace_back(rig.engine.orderToDecode, rig.engine.decodedRow);
  }
  return positions;
}

TEST(PlayRules, JumpBesideRowDelaySkipsTargetGoesOnAtTheRowAfter) {
  using Positions = std::vector<std::pair<int, int>>;
  const PlayRules skips{.jumpBesideRowDelaySkipsTarget = true};
  for (const RowCell jump : {Effect(effect::PatternBreak, 1), Effect(effect::PositionJump, 1)}) {
    SCOPED_TRACE(jump.effect);
    const int target = jump.effect == effect::PatternBreak ? 1 : 0;
    // The intro's player takes the row the last break went to, here none: row 0.
    EXPECT_EQ(RowsAfterADelayedJump({}, jump), (Positions{{0, 0}, {0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(RowsAfterADelayedJump(skips, jump),
              (Positions{{0, 0}, {0, 0}, {1, target + 1}, {1, target + 2}}));
  }
  // A target on the pattern's last row has no row after it: the jump lands there.
  EXPECT_EQ(RowsAfterADelayedJump(skips, Effect(effect::PatternBreak, 3))[2], (std::pair{1, 3}));
}

TEST(PlayRules, LoneInstrumentKeepsSampleGivesThePlayingSampleItsVolumeAgain) {
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps);
    RulesRig rig(PlayRules{.loneInstrumentKeepsSample = keeps});
    SampleRecord other = EngineRig::PlainSample(0x20);
    other.cardStart = 0x8000;
    rig.AddSampleInstrument(EngineRig::PlainSample(0x30));
    rig.AddSampleInstrument(other);
    // A note of instrument 0 turned down, instrument 1 alone, then a note without an instrument.
    rig.Play({{{0, Note(kC4, 0, effect::None, 0, 0x10)}},
              {{0, RowCell{kNoNote, 1, effect::None, 0, kNoVolume}}},
              {{0, Note(kC4, kNoInstrument)}}},
             2);
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).instrument, 1);
    EXPECT_EQ(rig.Ch(0).voiceStart, keeps ? 0x1000u : 0x8000u);
    EXPECT_EQ(rig.Ch(0).volume, keeps ? 0x30 : 0x20);
    rig.Ticks(2);
    EXPECT_EQ(rig.Ch(0).voiceStart, 0x8000u);
  }
}

}  // namespace
}  // namespace zorvan::player::test
