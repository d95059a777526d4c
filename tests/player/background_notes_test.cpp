// New-note actions: the note a channel leaves goes on in the background on a voice of its own.

#include "player/engine_fixture.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40, kD4 = 0x42, kE4 = 0x44;

struct BackgroundRig : EngineRig {
  BackgroundRig(uint8_t action, uint8_t voices, std::vector<Row> rows) {
    song.format = ModuleFormat::kIt;
    song.keyOffFades = 1;
    song.voiceCount = voices;
    song.newNoteAction[0] = action;
    EnvelopeBlock block;
    block.fadeout = 0x2000;
    AddEnvelopeInstrument(block, PlainSample());
    song.initialSpeed = 2;
    AddPattern(rows, static_cast<int>(rows.size()));
    StartAndPlayFirstRow();
  }
};

TEST(BackgroundNotes, BackgroundNotesKeepTheirVoices) {
  BackgroundRig rig(1, 2, {{{0, Note(kC4)}}, {{0, Note(kD4)}}, {{0, Note(kE4)}}});  // go on
  EXPECT_EQ(rig.engine.backgroundInUse, 0u);
  rig.Ticks(2);  // the second row: C-4 goes on on voice 0, D-4 takes voice 1
  EXPECT_EQ(rig.engine.backgroundInUse, 1u);
  EXPECT_EQ(rig.engine.backgroundNotes[0].voice, 0);
  EXPECT_EQ(rig.engine.backgroundNotes[0].noteSemitone, 0);
  EXPECT_EQ(rig.engine.backgroundNotes[0].volumeLevel, 256);
  EXPECT_EQ(rig.Ch(0).voice, 1);
  EXPECT_EQ(rig.Ch(0).noteSemitone, 2);
  rig.Ticks(2);  // no voice is free: the only background note gives its voice to E-4
  EXPECT_EQ(rig.engine.backgroundInUse, 1u);
  EXPECT_EQ(rig.engine.backgroundNotes[0].voice, 1);
  EXPECT_EQ(rig.engine.backgroundNotes[0].noteSemitone, 2);
  EXPECT_EQ(rig.Ch(0).voice, 0);
}

TEST(BackgroundNotes, ActionsAndWhereThereIsNoRoom) {
  struct Case {
    const char* name;
    uint8_t action, voices;
    uint32_t inUseAfterTwoTicks;
    std::vector<int> backgroundLevels;  // on the next ticks
  };
  const Case cases[] = {
      {"cut: the new note takes the voice", 0, 2, 0u, {}},
      {"no voices beyond the channels", 1, 1, 0u, {}},
      {"key off: the note fades and gives its voice back", 2, 2, 1u, {128, 64, 0, 0}},
      {"fade", 3, 2, 1u, {128, 64, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundRig rig(c.action, c.voices, {{{0, Note(kC4)}}, {{0, Note(kD4)}}, {}, {}});
    rig.Ticks(2);
    EXPECT_EQ(rig.engine.backgroundInUse, c.inUseAfterTwoTicks);
    std::vector<int> levels;
    for (size_t t = 0; t < c.backgroundLevels.size(); ++t) {
      rig.Ticks(1);
      levels.push_back(rig.engine.backgroundNotes[0].volumeLevel);
    }
    EXPECT_EQ(levels, c.backgroundLevels);
    if (!c.backgroundLevels.empty()) {
      EXPECT_EQ(rig.engine.backgroundInUse, 0u);
    }
  }
}

}  // namespace
}  // namespace zorvan::player::test

namespace zorvan::player::test {
namespace {

TEST(BackgroundNotes, NoteActionsReachPastNotesAndTheNextOne) {
  // S74 makes the first note go on; S71 releases it as a past note.
  BackgroundRig rig(0, 2,
                    {{{0, Note(0x40, 0, effect::NoteActions, 4)}},
                     {{0, Note(0x42)}},
                     {{0, Effect(effect::NoteActions, 1)}},
                     {{0, Effect(effect::NoteActions, 7)}}});
  EXPECT_EQ(rig.Ch(0).newNoteAction, 1);
  rig.Ticks(2);
  ASSERT_EQ(rig.engine.backgroundInUse, 1u);
  EXPECT_EQ(rig.engine.backgroundNotes[0].keyReleased, 0);
  rig.Ticks(2);
  EXPECT_EQ(rig.engine.backgroundNotes[0].keyReleased, 1);
  rig.Ch(0).volEnv.flags = 1;
  rig.Ticks(2);  // S77 holds the envelope
  EXPECT_EQ(rig.Ch(0).envelopesHeld, 1);
  EXPECT_EQ(rig.Ch(0).volEnv.flags, 1);
}

TEST(BackgroundNotes, TempoSlidesOnTheTicksAfterTheFirst) {
  EngineRig rig;
  rig.song.initialSpeed = 3;
  rig.song.initialTempo = 40;
  rig.AddPattern({{{0, Effect(effect::TempoSlide, 0x05)}}, {{0, Effect(effect::TempoSlide, 0x1F)}}});
  rig.StartAndPlayFirstRow();
  EXPECT_EQ(rig.engine.tempo, 40);
  rig.Ticks(2);
  EXPECT_EQ(rig.engine.tempo, 32);  // never below 32
  rig.Ticks(3);
  EXPECT_EQ(rig.engine.tempo, 62);
}

}  // namespace
}  // namespace zorvan::player::test

namespace zorvan::player::test {
namespace {

TEST(BackgroundNotes, TickDelaysOfTheChannelsAddUp) {
  EngineRig rig;
  rig.song.channelCount = 2;
  rig.song.initialSpeed = 3;
  rig.AddPattern({{{0, Effect(effect::TickDelay, 2)}, {1, Effect(effect::TickDelay, 1)}}, {}});
  rig.StartAndPlayFirstRow();
  EXPECT_EQ(rig.engine.tickCountdown, 6);
}

}  // namespace
}  // namespace zorvan::player::test

namespace zorvan::player::test {
namespace {

TEST(BackgroundNotes, DuplicateNotesAreStopped) {
  struct Case {
    const char* name;
    uint8_t check, action;
    uint8_t secondNote;
    int levelAfterTwoTicks;  // of the background note
    uint8_t keyReleased;
  };
  const Case cases[] = {
      {"no check", 0, 0, 0x40, 256, 0},
      {"same note, cut", 1, 0, 0x40, 0, 0},
      {"another note passes the note check", 1, 0, 0x42, 256, 0},
      {"same sample, key off", 2, 1, 0x42, 192, 1},
      {"same instrument, fade", 3, 2, 0x47, 192, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    rig.song.format = ModuleFormat::kIt;
    rig.song.keyOffFades = 1;
    rig.song.voiceCount = 2;
    rig.song.newNoteAction[0] = 1;
    rig.song.duplicateCheck[0] = c.check;
    rig.song.duplicateAction[0] = c.action;
    EnvelopeBlock block;
    block.fadeout = 0x2000;
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.song.initialSpeed = 2;
    rig.AddPattern({{{0, Note(0x40)}}, {{0, Note(c.secondNote)}}}, 2);
    rig.StartAndPlayFirstRow();
    rig.Ticks(2);
    ASSERT_EQ(rig.engine.backgroundInUse, 1u);
    EXPECT_EQ(rig.engine.backgroundNotes[0].volumeLevel, c.levelAfterTwoTicks);
    EXPECT_EQ(rig.engine.backgroundNotes[0].keyReleased, c.keyReleased);
  }
}

}  // namespace
}  // namespace zorvan::player::test
