// The MOD and S3M trackers' switches against the intro's behaviour, on small songs built in code.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine_fixture.h"
#include "player/engine/effects.h"
#include "player/engine/pitch.h"
#include "player/engine/play_rules.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

// The ticks after the first row's first (1, 2, ...) on which channel 0 starts its voice; each tick
// is followed by the card passes, as the interrupt runs them.
std::vector<int> VoiceStarts(EngineRig& rig, int ticks) {
  std::vector<int> starts;
  RampDownPass(rig.player);
  VoiceUpdatePass(rig.player);
  for (int tick = 1; tick <= ticks; ++tick) {
    rig.Ticks(1);
    if (rig.Ch(0).voiceAction == 2) starts.push_back(tick);
    RampDownPass(rig.player);
    VoiceUpdatePass(rig.player);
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

// A note, then on row 1 a cut (^^ at once, or SC1 on the row's second tick), then row 2's cell, at
// speed 2: where the cut stops the note, only a note brings it back, at the volume it is given;
// else a released key holds a note silent, and after SC1 a volume or a retrigger sound again.
TEST(ModS3mRules, NoteCutStopsTheNote) {
  struct Case {
    const char* name;
    bool stops;
    RowCell cut, after;
    std::vector<int> starts;  // the ticks that start the voice (row 2 begins on tick 4)
    int volume;               // channel volume on row 2
  };
  const RowCell noteAt48 = Note(kC4, kNoInstrument, effect::None, 0, 0x30);
  const RowCell sc1 = Effect(effect::NoteCut, 1);
  const RowCell retrigger = Effect(effect::Retrigger, 0x91, 0x40);
  const Case cases[] = {
      {"^^ then a note with a volume: the key stays released", false, Note(kKeyOff), noteAt48, {4}, 0},
      {"^^ then a note with a volume sounds", true, Note(kKeyOff), noteAt48, {4}, 0x30},
      {"SC1 then a volume alone", false, sc1, Volume(0x40), {}, 0x40},
      {"SC1 then a volume alone brings nothing back", true, sc1, Volume(0x40), {}, 0x40},
      {"SC1 then Q91 retriggers", false, sc1, retrigger, {5}, 0x40},
      {"SC1 then Q91 does nothing", true, sc1, retrigger, {}, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.player.rules = {.noteCutStopsTheNote = c.stops};
    rig.song.initialSpeed = 2;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, c.cut}}, {{0, c.after}}});
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(VoiceStarts(rig, 5), c.starts);
    EXPECT_EQ(rig.Ch(0).volume, c.volume);
    EXPECT_EQ(rig.Ch(0).voiceStopped == 1, c.stops && c.starts.empty());
  }
}

// A note slid up by FFx (255 x 4 a tick) for a row of eight ticks: the period passes 0 within the
// row. Where the slide to 0 stops the note, it stops once; with the song's lowest period above the
// slide's reach (the Amiga limits), it never gets there.
TEST(ModS3mRules, PeriodSlidToZeroStops) {
  struct Case {
    const char* name;
    bool stops;
    uint32_t minPeriod;
    bool stopped;
  };
  const Case cases[] = {
      {"held at the lowest period", false, 4, false},
      {"stopped at 0", true, 4, true},
      {"held at the Amiga limit", true, 453, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.player.rules = {.periodSlidToZeroStops = c.stops};
    rig.song.initialSpeed = 8;
    rig.song.minPeriod = c.minPeriod;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::PortaUp, 0xFF)}}});
    rig.StartAndPlayFirstRow();
    const std::vector<int> starts = VoiceStarts(rig, 7);
    EXPECT_EQ(rig.Ch(0).period, c.minPeriod);
    EXPECT_EQ(rig.Ch(0).voiceStopped == 1, c.stopped);
    EXPECT_TRUE(starts.empty());
  }
}

// B-3, the top of the tracker's table, with the arpeggio 012: one semitone up is the table's end
// mark (a frequency of 0), two up the next table's C-1. A song of more channels goes on up.
TEST(ModS3mRules, ArpeggioWrapsPastTheTop) {
  constexpr uint8_t kB3 = 0x5B;
  constexpr uint8_t kC1 = 0x30;
  for (const bool wraps : {false, true}) {
    for (const uint16_t channels : {4, 8}) {
      SCOPED_TRACE(testing::Message() << wraps << " " << channels);
      EngineRig rig;
      rig.player.rules = {.arpeggioWrapsPastTheTop = wraps};
      rig.song.channelCount = rig.song.fileChannelCount = channels;
      rig.AddSampleInstrument(EngineRig::PlainSample());
      rig.AddPattern({{{0, Note(kB3, 0, effect::Arpeggio, 0x12)}}, {{0, Note(kC1)}}});
      rig.StartAndPlayFirstRow();
      const std::array<uint16_t, 3> arpeggio = rig.Ch(0).arpeggioFrequency;
      rig.Ticks(rig.engine.speed);
      const uint16_t c1 = rig.Ch(0).frequency;
      if (wraps && channels == 4) {
        EXPECT_EQ(arpeggio[1], c1);
        EXPECT_EQ(arpeggio[2], 0);
      } else {
        EXPECT_GT(arpeggio[1], arpeggio[2]);
        EXPECT_GT(arpeggio[2], arpeggio[0]);
      }
    }
  }
}

// I31 over two rows at speed 6: the volume on each of the twelve ticks. Counting every tick, the
// phases are four ticks on and two off, the cycle lining up with each row; else the silent phase
// lasts one tick, and a row's first tick is not counted.
TEST(ModS3mRules, TremorCountsEveryTick) {
  constexpr int v = 64;
  for (const bool everyTick : {false, true}) {
    SCOPED_TRACE(everyTick);
    EngineRig rig;
    rig.player.rules = {.tremorCountsEveryTick = everyTick};
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4, 0, effect::Tremor, 0x31)}}, {{0, Effect(effect::Tremor, 0)}}});
    rig.StartAndPlayFirstRow();
    std::vector<int> volumes{rig.Ch(0).volume};
    for (int tick = 1; tick < 12; ++tick) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
    }
    const std::vector<int> expected = everyTick ? std::vector<int>{v, v, v, v, 0, 0, v, v, v, v, 0, 0}
                                                : std::vector<int>{v, v, v, v, 0, v, v, v, v, 0, v, v};
    EXPECT_EQ(volumes, expected);
  }
}

// A note, then on row 1 a note of a quieter instrument with SD0 and a volume of 20h, at speed 3:
// where a delay of 0 never starts, row 1 changes nothing; else its note starts on tick 1.
TEST(ModS3mRules, NoteDelayOfZeroNeverStarts) {
  for (const bool never : {false, true}) {
    SCOPED_TRACE(never);
    EngineRig rig;
    rig.player.rules = {.noteDelayOfZeroNeverStarts = never};
    rig.song.initialSpeed = 3;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddSampleInstrument(EngineRig::PlainSample(16));
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kC4 + 2, 1, effect::NoteDelay, 0, 0x20)}}});
    rig.StartAndPlayFirstRow();
    const std::vector<int> expected = never ? std::vector<int>{} : std::vector<int>{4};
    EXPECT_EQ(VoiceStarts(rig, 5), expected);
    EXPECT_EQ(rig.Ch(0).volume, never ? 64 : 0x20);
    EXPECT_EQ(rig.Ch(0).instrument, never ? 0 : 1);
  }
}

// C-4, then 301 towards C-5 (too slow to get there), a new note F-4 without a portamento, 3FF,
// 210 and 3FF again, at speed 3. Where the target outlives notes, the first 3FF slides to C-5 and
// the second, the target reached and gone, nowhere; else both slide to the new note, F-4.
TEST(ModS3mRules, PortaTargetOutlivesNotes) {
  for (const bool outlives : {false, true}) {
    SCOPED_TRACE(outlives);
    EngineRig rig;
    rig.player.rules = {.portaTargetOutlivesNotes = outlives};
    rig.song.initialSpeed = 3;
    rig.AddSampleInstrument(EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}},
                    {{0, Note(kC4 + 0x10, kNoInstrument, effect::TonePorta, 0x01)}},
                    {{0, Note(kC4 + 5, kNoInstrument)}},
                    {{0, Effect(effect::TonePorta, 0xFF)}},
                    {{0, Effect(effect::PortaDown, 0x10)}},
                    {{0, Effect(effect::TonePorta, 0xFF)}}});
    rig.StartAndPlayFirstRow();
    rig.Ticks(6);  // row 2's first tick
    const uint32_t f4 = rig.Ch(0).period;
    rig.Ticks(5);  // row 3's last
    EXPECT_EQ(rig.Ch(0).period, outlives ? NotePeriod(4096, 0, 5) : f4);
    rig.Ticks(3);
    const uint32_t away = rig.Ch(0).period;
    rig.Ticks(3);
    EXPECT_EQ(rig.Ch(0).period, outlives ? away : f4);
  }
}

}  // namespace
}  // namespace zorvan::player::test
