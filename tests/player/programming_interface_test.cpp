// The player's routines in the order a program calls them: configure, load, start, move, stop,
// free.

#include <gtest/gtest.h>

#include "player/loader_fixture.h"
#include "player/playback.h"
#include "player/playback_timer.h"

namespace zorvan::player {
namespace {

using ProgrammingInterface = LoaderFixture;

test_support::Bytes ThreeOrderXm() {
  test_support::XmLayout layout;
  layout.orders = {0, 1, 0};
  layout.patterns = {test_support::XmPattern{}, test_support::XmPattern{}};
  test_support::XmPattern& first = layout.patterns[0];
  first.cells.push_back({.row = 0, .channel = 0, .note = 49, .instrument = 1, .volume = 0x40});
  test_support::XmInstrument instrument;
  test_support::XmSample sample;
  for (int k = 0; k < 2000; ++k) sample.values.push_back(k % 64 < 32 ? 60 : -60);
  sample.loopLength = 2000;
  sample.loopType = 1;
  instrument.samples.push_back(sample);
  layout.instruments.push_back(instrument);
  return test_support::BuildXm(layout);
}

TEST_F(ProgrammingInterface, LoadStartMoveAndFreeWhilePlaying) {
  const uint16_t freeBefore = machine.DosMem().LargestFree();
  ASSERT_EQ(Load(ThreeOrderXm()), PlayerError::kOk);
  StartPlayback(*player, 255, 36, 1);
  EXPECT_EQ(CurrentOrder(*player), 0);  // before any PlayFromOrder

  PlayFromOrder(*player, 3);  // the song's length: nothing changes
  EXPECT_EQ(player->engine.orderCounter, 1);
  PlayFromOrder(*player, 2);  // the last order
  EXPECT_EQ(CurrentOrder(*player), 2);
  machine.Advance(200 * machine::kNsPerMs);
  EXPECT_GT(player->gus.InterruptCount, 200u);
  EXPECT_EQ(player->engine.orderToDecode, 2);

  // Freeing while the song plays stops the interrupt first, then gives the memory back.
  FreeModule(*player);
  EXPECT_EQ(player->gus.HandlerInstalled, 0);
  EXPECT_EQ(machine.DosMem().LargestFree(), freeBefore);
  const GusState stopped = player->gus;
  machine.Advance(100 * machine::kNsPerMs);
  EXPECT_EQ(player->gus.SubTickCount, stopped.SubTickCount);
  EXPECT_EQ(player->gus.TickPhase, stopped.TickPhase);

  FreeModule(*player);  // a second call does nothing
  EXPECT_EQ(machine.DosMem().LargestFree(), freeBefore);
  EXPECT_TRUE(machine.InterruptsEnabled());
}

TEST_F(ProgrammingInterface, AFailedLoadLeavesNothingToFreeOrHeldStoresForFreeModule) {
  const uint16_t freeBefore = machine.DosMem().LargestFree();
  const test_support::Bytes xm = ThreeOrderXm();
  // Cut inside the sample data: corrupted, and the stores stay held until FreeModule.
  ASSERT_EQ(Load(test_support::Bytes(xm.begin(), xm.end() - 500)), PlayerError::kCorruptedModule);
  EXPECT_LT(machine.DosMem().LargestFree(), freeBefore);
  FreeModule(*player);
  EXPECT_EQ(machine.DosMem().LargestFree(), freeBefore);
  EXPECT_EQ(PlayerErrorMessage(PlayerError::kCorruptedModule), "corrupted module");
}

}  // namespace
}  // namespace zorvan::player
