// The song scan: where one pass ends, how long it takes and where the song goes back to, on small
// built modules whose course is known row by row.

#include "player/song_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/playback_timer.h"
#include "player/loader_fixture.h"
#include "player/playback.h"

namespace zorvan::player {
namespace {

using test_support::ModCell;
using test_support::ModLayout;

// Speed 6 at tempo 125 on the card's timer: a tick every 25 interrupts of 800 us, the first one
// interrupt later as the phase starts at 0 (so tick n falls on interrupt 25 n + 1), and the first
// row starts on the sixth tick.
constexpr uint64_t InterruptOfTick(uint64_t tick) { return 25 * tick + 1; }
constexpr uint64_t TickOfRowStart(uint64_t rowsBefore) { return 6 + 6 * rowsBefore; }

struct ScanCase {
  const char* name;
  std::vector<uint8_t> orders;
  uint8_t restart;
  std::vector<ModCell> cells;
  SongEnd end;
  uint64_t rowsInPass;  // row starts before the repeated one (or the stopping row)
  uint16_t loopOrder;
  uint64_t rowsBeforeLoopStart;
};

ModCell Fx(unsigned pattern, unsigned row, uint8_t effect, uint8_t parameter, unsigned channel = 0) {
  return {.pattern = pattern, .row = row, .channel = channel, .effect = effect, .parameter = parameter};
}

const ScanCase kScanCases[] = {
    // Order 0 whole, order 1 up to its B00 on row 10.
    {"JumpBackToOrderZero", {0, 1}, 0, {Fx(1, 10, 0xB, 0)}, SongEnd::kLoops, 64 + 11, 0, 0},
    // Rows 0..3 three times, then the rest; the pattern's end goes back to the restart order.
    {"PatternLoop", {0}, 0, {Fx(0, 0, 0xE, 0x60), Fx(0, 3, 0xE, 0x62)}, SongEnd::kLoops, 12 + 60, 0, 0},
    // A second channel's loop inside the first one's: 2 x (2 x 2 + 2) rows, then 60.
    {"NestedLoopsOnTwoChannels",
     {0},
     0,
     {Fx(0, 0, 0xE, 0x60), Fx(0, 0, 0xE, 0x60, 1), Fx(0, 1, 0xE, 0x61, 1), Fx(0, 3, 0xE, 0x61)},
     SongEnd::kLoops,
     2 * (2 * 2 + 2) + 60,
     0,
     0},
    // Speed 0 on row 5: the song stops there.
    {"SpeedZeroStops", {0, 1}, 0, {Fx(0, 5, 0xF, 0)}, SongEnd::kStops, 5, 0, 0},
    // A jump to order 9 of two finishes the pattern and goes to the restart order, 1.
    {"JumpPastTheEndGoesToRestart", {0, 1}, 1, {Fx(1, 3, 0xB, 9)}, SongEnd::kLoops, 64 + 4, 1, 64},
    // A break on the last order goes to row 32 of order 0, played before in the first pass.
    {"BreakIntoTheMiddle", {0, 1}, 0, {Fx(1, 10, 0xD, 0x32)}, SongEnd::kLoops, 64 + 11, 0, 32},
};

class SongScanTable : public LoaderFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(SongScanTable, FindsThePassAndWhereItGoesBack) {
  const ScanCase& c = GetParam();
  ModLayout layout;
  layout.songLength = static_cast<uint8_t>(c.orders.size());
  layout.restart = c.restart;
  std::copy(c.orders.begin(), c.orders.end(), layout.orders.begin());
  layout.cells = c.cells;
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);

  const SongScan scan = ScanSong(*player, 0, 1);
  EXPECT_EQ(scan.end, c.end);
  EXPECT_EQ(scan.passInterrupts, InterruptOfTick(TickOfRowStart(c.rowsInPass)));
  EXPECT_DOUBLE_EQ(scan.passSeconds, scan.passInterrupts * 800e-6);
  if (c.end == SongEnd::kLoops) {
    EXPECT_EQ(scan.loopOrder, c.loopOrder);
    EXPECT_DOUBLE_EQ(scan.loopStartSeconds,
                     InterruptOfTick(TickOfRowStart(c.rowsBeforeLoopStart)) * 800e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Songs, SongScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

using SongScanRun = LoaderFixture;

// The scan leaves no trace: the song starts and sounds exactly as if it had not run.
TEST_F(SongScanRun, PlaybackAfterTheScanIsUnchanged) {
  ModLayout layout;
  layout.songLength = 2;
  layout.orders[1] = 1;
  test_support::ModSample sample;
  sample.lengthWords = 400;
  sample.loopLengthWords = 400;
  layout.samples.push_back(sample);
  for (unsigned row = 0; row < 64; row += 4) {
    layout.cells.push_back({.pattern = 0, .row = row, .channel = row % 3, .period = 428, .instrument = 1});
  }
  layout.cells.push_back(Fx(0, 8, 0xF, 0x7D));  // tempo 125 -> set again, a tempo command runs
  layout.cells.push_back(Fx(1, 2, 0xE, 0x62));
  const test_support::Bytes bytes = test_support::BuildMod(layout);

  const auto play = [&](bool scanFirst) {
    machine::Machine fresh{InFolder(folder)};
    platform::Platform io{fresh};
    auto run = std::make_unique<Player>(io);
    SetGusPort(*run, fresh.Config().gusPort);
    SetGusDma(*run, fresh.Config().gusDma);
    SetGusIrq(*run, fresh.Config().gusIrq);
    EXPECT_EQ(LoadModule(*run, Write(bytes), 0, 1), PlayerError::kOk);
    const machine::TimeNs loaded = fresh.Now();
    if (scanFirst) {
      EXPECT_EQ(ScanSong(*run, 0, 1).end, SongEnd::kLoops);
    }
    EXPECT_EQ(fresh.Now(), loaded);  // no virtual time went by
    StartPlayback(*run, 255, 36, 1);
    PlayFromOrder(*run, 0);
    fresh.Advance(3000 * machine::kNsPerMs);
    std::vector<int16_t> frames;
    while (fresh.Card().TakeFrames(frames) != 0) {
    }
    FreeModule(*run);
    return frames;
  };
  const std::vector<int16_t> plain = play(false);
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(play(true), plain);
}

}  // namespace
}  // namespace zorvan::player
