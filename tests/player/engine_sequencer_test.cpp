// Rows and orders: what the row ticks decode, pattern delays, loops, jumps and breaks.

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "player/playback.h"

namespace zorvan::player::test {
namespace {

using Position = std::pair<int, int>;  // order index, row

struct SequencerRig : EngineRig {
  SequencerRig() {
    song.initialSpeed = 1;  // every tick a row tick
    AddSampleInstrument(PlainSample());
  }
  // Positions of the next `count` row ticks.
  std::vector<Position> Walk(int count) {
    std::vector<Position> positions;
    for (int i = 0; i < count; ++i) {
      PlayerTick(player);
      positions.emplace_back(engine.orderToDecode, engine.decodedRow);
    }
    return positions;
  }
};

struct SequencerFixture : ::testing::Test, SequencerRig {};

TEST_F(SequencerFixture, PatternDelayPlaysRowThreeTimesStartingNoNotes) {
  song.initialSpeed = 2;
  AddPattern({{}, {{0, Note(0x40, 0, effect::PatternDelay, 2, 0x20)}}}, 4);
  Start();
  std::vector<int> rows;
  std::vector<int> restarts;
  for (int tick = 0; tick < 10; ++tick) {
    const uint16_t before = engine.tickCountdown;
    PlayerTick(player);
    if (before == 1) {
      rows.push_back(engine.decodedRow);
      restarts.push_back(Ch(0).voiceAction);
      Ch(0).voiceAction = 0;
    }
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 1, 1, 2}));
  EXPECT_EQ(restarts, (std::vector<int>{0, 2, 0, 0, 0}));
}

TEST_F(SequencerFixture, PatternLoopsRepeatTheirRows) {
  AddPattern({{}, {{0, Effect(effect::PatternLoop, 0)}}, {{0, Effect(effect::PatternLoop, 2)}}}, 4);
  Start();
  EXPECT_EQ(Walk(9),
            (std::vector<Position>{{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}, {0, 0}}));
}

TEST(EngineSequencer, LoopJumpsTakeHighestChannelAndTheSongWideLoopWins) {
  struct Case {
    const char* name;
    Row loopRow;
    int expectedRow;
  };
  const Case cases[] = {
      {"two channels", {{0, Effect(effect::PatternLoop, 1)}, {1, Effect(effect::PatternLoop, 1)}}, 2},
      {"song-wide overrides",
       {{0, Effect(effect::PatternLoop, 1)},
        {1, Effect(effect::PatternLoop, 1)},
        {2, Effect(effect::PatternLoop, 0x81)}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequencerRig rig;
    rig.song.channelCount = 3;
    rig.AddPattern({{{2, Effect(effect::PatternLoop, 0x80)}},
                    {{0, Effect(effect::PatternLoop, 0)}},
                    {{1, Effect(effect::PatternLoop, 0)}},
                    c.loopRow},
                   8);
    rig.Start();
    rig.Walk(4);
    EXPECT_EQ(rig.Walk(1).back().second, c.expectedRow);
  }
}

TEST(EngineSequencer, PositionJumpAndBreakRules) {
  struct Case {
    const char* name;
    RowCell lastOrderCell;  // on row 1 of the last order
    Position expected;      // where play goes next
  };
  const Case cases[] = {
      {"break on the last order goes to order 0", Effect(effect::PatternBreak, 2), {0, 2}},
      {"break row 64 becomes 63", Effect(effect::PatternBreak, 64), {0, 63}},
      {"position jump to order 1", Effect(effect::PositionJump, 1), {1, 0}},
      {"position jump past the end goes to the restart order", Effect(effect::PositionJump, 9), {1, 0}},
      {"the last pattern ending normally goes to the restart order", RowCell{}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequencerRig rig;
    rig.song.restartOrder = 1;
    rig.AddPattern({}, 64);
    rig.AddPattern({}, 64);
    rig.AddPattern({{}, {{0, c.lastOrderCell}}}, 3);
    rig.Start();
    PlayFromOrder(rig.player, 2);
    rig.Walk(c.lastOrderCell.effect == effect::None ? 3 : 2);
    EXPECT_EQ(rig.Walk(1).back(), c.expected);
  }
}

// (A pattern delay holds a break the same way: see the break repeated by a pattern delay.)
TEST_F(SequencerFixture, ABreakWaitsWhileALoopJumpDecidesTheRowStart) {
  song.channelCount = 2;
  AddPattern({{{1, Effect(effect::PatternLoop, 0)}},
              {{0, Effect(effect::PatternBreak, 5)}, {1, Effect(effect::PatternLoop, 1)}}},
             8);
  AddPattern({}, 8);
  Start();
  // The jump back to row 0 skips the order logic; the next row start takes the break.
  EXPECT_EQ(Walk(5), (std::vector<Position>{{0, 0}, {0, 1}, {0, 0}, {1, 5}, {1, 6}}));
}

TEST(EngineStart, SongChannelsGetTheirStartValuesAndTheOthersStayCleared) {
  struct Case {
    uint8_t separation;
    std::array<int, 4> pannings;  // codes left, centre, right, explicit 3
  };
  for (const Case& c : {Case{36, {92, 128, 164, 51}}, Case{100, {28, 128, 228, 51}}}) {
    SCOPED_TRACE(int{c.separation});
    SequencerRig rig;
    rig.song.channelCount = 4;
    rig.song.defaultChannelPanning[0] = kPanLeft;
    rig.song.defaultChannelPanning[1] = kPanCentre;
    rig.song.defaultChannelPanning[2] = kPanRight;
    rig.song.defaultChannelPanning[3] = kPanExplicit | 3;
    rig.song.defaultChannelPanning[4] = kPanRight;  // past the song's channels
    rig.engine.channels[5].volume = 9;              // a leftover of an earlier song
    InitEngineVariables(rig.player);
    InitChannels(rig.player, c.separation);
    for (int i = 0; i < 4; ++i) {
      const Channel& channel = rig.Ch(i);
      EXPECT_EQ(channel.panning, c.pannings[i]) << i;
      EXPECT_EQ(channel.outputPanning, c.pannings[i]) << i;
      EXPECT_EQ(channel.instrument, 0xFF);
      EXPECT_EQ(channel.previousInstrument, 0xFF);
      EXPECT_EQ(channel.effect, effect::None);
      EXPECT_EQ(channel.previousEffect, effect::None);
      EXPECT_EQ(channel.periodScale, 4096u);
      EXPECT_EQ(channel.period, 13696u);
    }
    for (int i = 4; i < kChannelCount; ++i) {
      const Channel& channel = rig.Ch(i);
      EXPECT_EQ(channel.panning, 0) << i;
      EXPECT_EQ(channel.instrument, 0) << i;
      EXPECT_EQ(channel.period, 0u) << i;
      EXPECT_EQ(channel.volume, 0) << i;
    }
    EXPECT_EQ(rig.engine.orderCounter, 1);
    EXPECT_EQ(rig.engine.speed, 1);
    EXPECT_EQ(rig.engine.tickCountdown, 1);
    EXPECT_EQ(rig.engine.globalVolume, 64);
  }
}

TEST_F(SequencerFixture, PlayFromOrderRestartsRowZero) {
  AddPattern({}, 8);
  AddPattern({}, 8);
  Start();
  EXPECT_EQ(CurrentOrder(player), 0);
  PlayFromOrder(player, 1);
  EXPECT_EQ(Walk(3), (std::vector<Position>{{1, 0}, {1, 1}, {1, 2}}));
  PlayFromOrder(player, 0xFFFF);
  EXPECT_EQ(Walk(1), (std::vector<Position>{{1, 0}}));
  EXPECT_EQ(CurrentOrder(player), 1);
  PlayFromOrder(player, 2);  // the song's length: ignored
  EXPECT_EQ(Walk(1), (std::vector<Position>{{1, 1}}));
}

TEST_F(SequencerFixture, RowsDecodeWithinTheirPatternOnly) {
  song.channelCount = 2;
  AddPattern({{{31, Note(0x40, 0, effect::SetVolume, 9)}, {1, Note(0x40, 0, effect::SetVolume, 5)}},
              {{0, Effect(effect::PatternBreak, 40)}}},
             2);
  AddPattern({{{0, Note(0x40)}}}, 16);
  Start();
  Walk(1);
  EXPECT_EQ(song.rowBuffer[1].parameter, 5);
  EXPECT_EQ(Ch(1).volume, 5);
  Walk(1);
  // Row 40 of a 16-row pattern decodes as empty.
  EXPECT_EQ(Walk(1).back(), (Position{1, 40}));
  EXPECT_EQ(song.rowBuffer[0], RowCell{});
  EXPECT_EQ(Walk(1).back(), (Position{0, 0}));
  // A pattern whose data is cut short decodes empty from there on.
  player.loader.patternWrite = song.patterns[0].Linear() + 3;
  Walk(1);
  EXPECT_EQ(song.rowBuffer[1], RowCell{});
}

}  // namespace
}  // namespace zorvan::player::test
