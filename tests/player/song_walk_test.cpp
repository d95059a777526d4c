// A whole song walked row by row at speed 1: pattern ends, breaks, a jump, the last order and the
// restart order, as the row decoder is handed them.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "player/playback.h"

namespace zorvan::player::test {
namespace {

using Position = std::pair<int, int>;  // order index, row

TEST(SongWalk, EveryWayOutOfAPatternAtSpeedOne) {
  EngineRig rig;
  rig.song.initialSpeed = 1;
  rig.song.restartOrder = 1;
  rig.AddSampleInstrument(EngineRig::PlainSample());
  // Orders 0..3 play patterns 0..3. A break or jump on a row that play enters past is skipped.
  rig.AddPattern({{}, {{0, Effect(effect::PatternBreak, 1)}}}, 3);
  rig.AddPattern({{{0, Effect(effect::PositionJump, 3)}}}, 2);
  rig.AddPattern({{}, {}, {{0, Effect(effect::PatternBreak, 1)}}}, 3);
  rig.AddPattern({{{0, Effect(effect::PatternBreak, 2)}}}, 2);
  rig.Start();
  std::vector<Position> walk;
  std::vector<int> currentOrders;
  for (int tick = 0; tick < 13; ++tick) {
    PlayerTick(rig.player);
    walk.emplace_back(rig.engine.orderToDecode, rig.engine.decodedRow);
    currentOrders.push_back(CurrentOrder(rig.player));
  }
  const std::vector<Position> expected = {
      {0, 0}, {0, 1},          // a break to row 1 of the next order
      {1, 1},                  // the pattern's end
      {2, 0}, {2, 1}, {2, 2},  // on the last row, a break to row 1 of the last order
      {3, 1},                  // the last order's end: the restart order, from row 0
      {1, 0},                  // a jump to order 3
      {3, 0},                  // a break on the last order: order 0, row 2
      {0, 2},                  // the pattern's end
      {1, 0}, {3, 0}, {0, 2},
  };
  EXPECT_EQ(walk, expected);
  // A jump's row reports the order before the one jumped to: the counter holds the jump's order
  // and is counted from 1.
  EXPECT_EQ(currentOrders, (std::vector<int>{0, 0, 1, 2, 2, 2, 3, 2, 3, 0, 2, 3, 0}));
}

}  // namespace
}  // namespace zorvan::player::test
