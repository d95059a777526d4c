#include <gtest/gtest.h>

#include "intro/primitives.h"
#include "support/intro_run.h"

namespace zorvan::intro {
namespace {

using test_support::IntroRun;

int KeyboardReads(const std::vector<machine::BusAccess>& log) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [](const machine::BusAccess& a) {
    return a.port == 0x60 && a.direction == machine::BusDirection::kRead;
  }));
}

TEST(BusyDelay, PollsOnceEveryOddStepAThousandAndOneTimes) {
  struct Case {
    int16_t units;
    int polls;
  };
  const Case cases[] = {{-1, 0}, {-32768, 0}, {0, 0}, {1, 1001}, {2, 1001}, {3, 2002}, {700, 350350}};
  for (const Case& c : cases) {
    IntroRun run("");
    std::vector<machine::BusAccess> log;
    run.Machine().Bus().StartRecording(&log);
    const machine::TimeNs start = run.Machine().Now();
    BusyDelay(run.Intro(), c.units);
    run.Machine().Bus().StopRecording();
    EXPECT_EQ(KeyboardReads(log), c.polls) << c.units;
    EXPECT_EQ(run.Machine().Now() - start, c.polls * 2 * machine::kNsPerUs) << c.units;
  }
}

TEST(BusyDelay, PollCostScalesWithSpeed) {
  machine::MachineConfig config;
  config.speed = 2.0;
  config.ioAccessNs = 500;
  config.escapePollNs = 1000;
  IntroRun run("", {}, config);
  BusyDelay(run.Intro(), 1500);
  EXPECT_EQ(run.Machine().Now(), 750 * 1001 * machine::kNsPerUs);
}

// Unrecorded, the polls that can only read the same byte pass their time at once; a key that
// comes during the delay must still end it at the poll that first reads it, and a delay without
// one must take its full time.
TEST(BusyDelay, SkippedPollsEndWhereEveryPollEnds) {
  struct Outcome {
    machine::TimeNs endNs;
    bool ended;
  };
  const auto delay = [](const char* keys, bool recorded) {
    IntroRun run(keys);
    std::vector<machine::BusAccess> log;
    if (recorded) run.Machine().Bus().StartRecording(&log);
    Outcome outcome{0, false};
    try {
      BusyDelay(run.Intro(), 700);
    } catch (const platform::ProgramExit&) {
      outcome.ended = true;
    }
    outcome.endNs = run.Machine().Now();
    return outcome;
  };
  for (const char* keys : {"", "esc@0.3217", "a@0.1,esc@0.5+0.01", "a@0.2"}) {
    SCOPED_TRACE(keys);
    const Outcome every = delay(keys, true);
    const Outcome skipped = delay(keys, false);
    EXPECT_EQ(skipped.ended, every.ended);
    EXPECT_EQ(skipped.endNs, every.endNs);
  }
}

TEST(PollEscape, SeesOnlyAnEscapeMakeCodeOnThePort) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ends;
  };
  const Case cases[] = {
      {{0x01}, true},         // held
      {{0x01, 0x81}, false},  // released: the break code replaced it
      {{0x01, 0x31}, false},  // another key came after it
      {{0x31, 0xB1, 0x01}, true},
  };
  for (const Case& c : cases) {
    IntroRun run("");
    for (uint8_t byte : c.bytes) run.Machine().Keyboard().SendByte(byte);
    run.Machine().Advance(machine::kNsPerMs);
    bool ended = false;
    try {
      PollEscape(run.Intro());
    } catch (const platform::ProgramExit& exit) {
      ended = true;
      EXPECT_EQ(exit.code, 0);
      EXPECT_EQ(run.Scenes(), std::vector<std::string>{"ending"});
    }
    EXPECT_EQ(ended, c.ends) << int{c.bytes.back()};
  }
}

TEST(SetCursorVisible, UnderlineByAdapterAndHiddenShape) {
  struct Case {
    uint8_t mode;
    bool on;
    uint8_t start, end;
  };
  const Case cases[] = {{3, true, 0x06, 0x07},
                        {1, true, 0x06, 0x07},
                        {7, true, 0x0B, 0x0C},
                        {3, false, 0x20, 0x20},
                        {7, false, 0x20, 0x20}};
  for (const Case& c : cases) {
    IntroRun run("");
    SetVideoMode(run.Intro(), c.mode);
    SetCursorVisible(run.Intro(), c.on);
    const machine::AddressSpace& memory = run.Machine().Memory();
    EXPECT_EQ(memory.Read8(machine::bda::kBase + machine::bda::kCursorStartLine), c.start);
    EXPECT_EQ(memory.Read8(machine::bda::kBase + machine::bda::kCursorEndLine), c.end);
    EXPECT_EQ(run.Machine().Video().Cursor().visible, c.on);
  }
}

TEST(ReadScreenCell, FillsCellCharAndCellAttr) {
  IntroRun run("");
  run.Platform().SetTextColor(11);
  run.Platform().SetTextBackground(1);
  run.Platform().MoveCursor(5, 3);
  run.Platform().WriteChar('\xDB');
  run.Platform().MoveCursor(5, 3);
  ReadScreenCell(run.Intro());
  EXPECT_EQ(run.Intro().CellChar, 0xDB);
  EXPECT_EQ(run.Intro().CellAttr, 0x1B);
}

}  // namespace
}  // namespace zorvan::intro
