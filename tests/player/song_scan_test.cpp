// The song scan: where a pass ends, how long it and the next one take and where the song goes
// back to, on small built modules whose course is known row by row.

#include "player/song_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/loader_fixture.h"
#include "player/playback.h"
#include "player/playback_timer.h"

namespace zorvan::player {
namespace {

using test_support::ModCell;
using test_support::ModLayout;

// Speed 6 at tempo 125 on the card's timer: a tick every 25 interrupts of 800 us, the first one
// interrupt later as the phase starts at 0 (so tick n falls on interrupt 25 n + 1), and the first
// row starts on the sixth tick.
constexpr uint64_t InterruptOfTick(uint64_t tick) { return 25 * tick + 1; }
constexpr uint64_t TicksOfRows(uint64_t rowsBefore) { return 6 + 6 * rowsBefore; }

struct ScanCase {
  const char* name;
  std::vector<uint8_t> orders;  // order i plays pattern orders[i]
  std::vector<ModCell> cells;
  uint64_t ticks;           // until the row start that ends the first pass (or the stopping row's)
  uint64_t laterPassTicks;  // each pass after the first; 0 when the song stops
  uint16_t loopOrder = 0;   // the row start that ends the first pass plays this order and row
  uint16_t loopRow = 0;
  uint8_t restart = 0;
  uint16_t startOrder = 0;
  SongEnd end = SongEnd::kLoops;
};

ModCell Fx(unsigned pattern, unsigned row, uint8_t effect, uint8_t parameter, unsigned channel = 0) {
  return {.pattern = pattern, .row = row, .channel = channel, .effect = effect, .parameter = parameter};
}

const ScanCase kScanCases[] = {
    // Order 0 whole, order 1 up to its B00 on row 10.
    {.name = "JumpBackToOrderZero",
     .orders = {0, 1},
     .cells = {Fx(1, 10, 0xB, 0)},
     .ticks = TicksOfRows(64 + 11),
     .laterPassTicks = 6 * (64 + 11)},
    // Orders 0 to 2, the last row of order 2 at speed 3 and jumping back to order 1: the pass ends
    // there although the speed is not what it was, and every later pass plays orders 1 and 2 at
    // speed 3.
    {.name = "JumpBackToALaterOrderAtAnotherSpeed",
     .orders = {0, 1, 2},
     .cells = {Fx(2, 63, 0xB, 1), Fx(2, 63, 0xF, 3, 1)},
     .ticks = TicksOfRows(3 * 64 - 1) + 3,
     .laterPassTicks = 3 * 2 * 64,
     .loopOrder = 1},
    // Rows 0..3 three times, then the rest; the pattern's end goes back to the restart order.
    {.name = "PatternLoop",
     .orders = {0},
     .cells = {Fx(0, 0, 0xE, 0x60), Fx(0, 3, 0xE, 0x62)},
     .ticks = TicksOfRows(12 + 60),
     .laterPassTicks = 6 * (12 + 60)},
    // A second channel's loop inside the first one's: 2 x (2 x 2 + 2) rows, then 60.
    {.name = "NestedLoopsOnTwoChannels",
     .orders = {0},
     .cells = {Fx(0, 0, 0xE, 0x60), Fx(0, 0, 0xE, 0x60, 1), Fx(0, 1, 0xE, 0x61, 1), Fx(0, 3, 0xE, 0x61)},
     .ticks = TicksOfRows(2 * (2 * 2 + 2) + 60),
     .laterPassTicks = 6 * (2 * (2 * 2 + 2) + 60)},
    // Row 5 three times: the delay's rows are inside the pass.
    {.name = "PatternDelay",
     .orders = {0},
     .cells = {Fx(0, 5, 0xE, 0xE2)},
     .ticks = TicksOfRows(64 + 2),
     .laterPassTicks = 6 * (64 + 2)},
    // E61 on row 2 and E62 on row 4 of one channel share its counter, each starting it again
    // when the other has run it down: the loop never ends. Rows 0-2, 0-4, 0-1, then row 2 with
    // the counter at 1 as on its first time: the pass ends there and every further one is the
    // 8 rows 2, 0-4, 0-1.
    {.name = "LoopThatNeverEnds",
     .orders = {0, 1},
     .cells = {Fx(0, 2, 0xE, 0x61), Fx(0, 4, 0xE, 0x62)},
     .ticks = TicksOfRows(10),
     .laterPassTicks = 6 * 8,
     .loopRow = 2},
    // Speed 0 on row 5: the song stops there.
    {.name = "SpeedZeroStops",
     .orders = {0, 1},
     .cells = {Fx(0, 5, 0xF, 0)},
     .ticks = TicksOfRows(5),
     .laterPassTicks = 0,
     .end = SongEnd::kStops},
    // A jump to order 9 of two finishes the pattern and goes to the restart order, 1.
    {.name = "JumpPastTheEndGoesToRestart",
     .orders = {0, 1},
     .cells = {Fx(1, 3, 0xB, 9)},
     .ticks = TicksOfRows(64 + 4),
     .laterPassTicks = 6 * 4,
     .loopOrder = 1,
     .restart = 1},
    // A break on the last order goes to row 32 of order 0, played before in the first pass.
    {.name = "BreakIntoTheMiddle",
     .orders = {0, 1},
     .cells = {Fx(1, 10, 0xD, 0x32)},
     .ticks = TicksOfRows(64 + 11),
     .laterPassTicks = 6 * (32 + 11),
     .loopRow = 32},
    // From order 1 of three: orders 1 and 2, then the end of the list goes back to order 0, which
    // the song plays before order 1, so the pass is the rest of the song.
    {.name = "StartOrderPlaysTheRestOfTheSong",
     .orders = {0, 1, 2},
     .cells = {},
     .ticks = TicksOfRows(2 * 64),
     .laterPassTicks = 6 * 3 * 64,
     .startOrder = 1},
    // From order 1 of a song that loops on order 0 for ever: order 1 is never reached from the
    // start, and the pass from it ends where it goes back to order 0.
    {.name = "StartOrderTheSongNeverReaches",
     .orders = {0, 1},
     .cells = {Fx(0, 63, 0xB, 0)},
     .ticks = TicksOfRows(64),
     .laterPassTicks = 6 * 64,
     .startOrder = 1},
    // From order 1 of a song whose last order jumps back to order 1: the whole loop.
    {.name = "StartOrderAtTheLoop",
     .orders = {0, 1, 2},
     .cells = {Fx(2, 63, 0xB, 1)},
     .ticks = TicksOfRows(2 * 64),
     .laterPassTicks = 6 * 2 * 64,
     .loopOrder = 1,
     .startOrder = 1},
};

class SongScanTable : public LoaderFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(SongScanTable, FindsThePassesAndWhereTheSongGoesBack) {
  const ScanCase& c = GetParam();
  ModLayout layout;
  layout.songLength = static_cast<uint8_t>(c.orders.size());
  layout.restart = c.restart;
  std::copy(c.orders.begin(), c.orders.end(), layout.orders.begin());
  layout.cells = c.cells;
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);

  const SongScan scan = ScanSong(*player, c.startOrder, 1, 3);
  EXPECT_EQ(scan.end, c.end);
  EXPECT_EQ(scan.passInterrupts, InterruptOfTick(c.ticks));
  EXPECT_DOUBLE_EQ(scan.passSeconds, scan.passInterrupts * 800e-6);
  if (c.end != SongEnd::kLoops) {
    EXPECT_EQ(scan.passEndSeconds, std::vector<double>{scan.passSeconds});
    EXPECT_EQ(scan.SecondsFor(3), scan.passSeconds);
    return;
  }
  EXPECT_EQ(scan.loopOrder, c.loopOrder);
  EXPECT_EQ(scan.loopRow, c.loopRow);
  ASSERT_EQ(scan.passEndSeconds.size(), 3u);
  EXPECT_DOUBLE_EQ(scan.SecondsFor(1), scan.passSeconds);
  EXPECT_DOUBLE_EQ(scan.SecondsFor(2), InterruptOfTick(c.ticks + c.laterPassTicks) * 800e-6);
  EXPECT_DOUBLE_EQ(scan.SecondsFor(3), InterruptOfTick(c.ticks + 2 * c.laterPassTicks) * 800e-6);
}

INSTANTIATE_TEST_SUITE_P(Songs, SongScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

using SongScanRun = LoaderFixture;

// The song-wide loop (SB0 / SB2) repeats rows inside the pass as a channel's loop does.
TEST_F(SongScanRun, SongWideLoopIsInsideThePass) {
  test_support::S3mLayout layout;
  const auto loop = [](unsigned row, uint8_t info) {
    return test_support::S3mCell{.row = row, .hasCommand = true, .command = 'S' - '@', .info = info};
  };
  layout.cells = {loop(0, 0xB0), loop(3, 0xB2)};
  layout.instruments.resize(1);
  layout.instruments[0].data.assign(1200, 0x80);  // the pattern does not end the file
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  const SongScan scan = ScanSong(*player, 0, 1);
  EXPECT_EQ(scan.end, SongEnd::kLoops);
  EXPECT_EQ(scan.loopOrder, 0);
  EXPECT_EQ(scan.loopRow, 0);
  // Tempo 125 counts 50 ticks a second for S3M as well.
  EXPECT_EQ(scan.passInterrupts, InterruptOfTick(TicksOfRows(12 + 60)));
}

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
