#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

#include "intro/debugger_scene.h"
#include "intro/debugger_screen.h"
#include "intro/intro.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::intro {
namespace {

constexpr uint32_t kTextMemory = 0xB8000;

// Random numbers by range: the next queued value for RandomBelow(n), 0 when none is queued.
struct ScriptedRandom {
  std::map<uint32_t, std::deque<uint32_t>> queued;
  uint32_t Next(uint32_t n) {
    std::deque<uint32_t>& values = queued[n];
    if (values.empty()) return 0;
    const uint32_t value = values.front();
    values.pop_front();
    return value;
  }
};

class DebuggerSceneTest : public ::testing::Test {
 protected:
  DebuggerSceneTest() {
    platform.SetRandomSource([this](uint32_t n) { return random.Next(n); });
    StartDebuggerScene(intro);
  }

  uint8_t Char(int column, int row) const {
    return machine.Memory().Read8(kTextMemory + CellCharOffset(column, row));
  }
  uint8_t Attr(int column, int row) const {
    return machine.Memory().Read8(kTextMemory + CellAttrOffset(column, row));
  }
  std::string Text(int first, int last, int row) const {
    std::string text;
    for (int column = first; column <= last; ++column) text += static_cast<char>(Char(column, row));
    return text;
  }
  // How many of columns first..last on a row carry the attribute.
  int CountAttr(int first, int last, int row, uint8_t attr) const {
    int count = 0;
    for (int column = first; column <= last; ++column) count += Attr(column, row) == attr;
    return count;
  }
  void Queue(uint32_t range, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) random.queued[range].push_back(v);
  }

  machine::Machine machine;
  platform::Platform platform{machine};
  Intro intro{platform};
  ScriptedRandom random;
};

constexpr uint8_t kBar = 0x1F;     // white on blue
constexpr uint8_t kPlain = 0x30;   // black on cyan
constexpr uint8_t kBright = 0x3F;  // white on cyan

TEST_F(DebuggerSceneTest, FirstStepHighlightsRowFourAndNeverRowThree) {
  DebuggerStep(intro);
  EXPECT_EQ(intro.debugger.BarRow, 4);
  EXPECT_EQ(CountAttr(2, 62, 4, kBar), 61);
  EXPECT_EQ(Char(11, 4), 0x10);
  EXPECT_EQ(CountAttr(2, 62, 3, kPlain), 61);
  EXPECT_EQ(Text(2, 10, 3), "  cs:530a");
  EXPECT_EQ(intro.debugger.IpValue, 5324);
  EXPECT_EQ(Text(69, 72, 15), "5324");
  EXPECT_EQ(Attr(69, 15), kBright);
}

TEST_F(DebuggerSceneTest, BarWrapsToRowThreeWithoutHighlightAndThenLightsRowFour) {
  intro.debugger.BarRow = 17;
  DebuggerStep(intro);
  EXPECT_EQ(intro.debugger.BarRow, 3);
  EXPECT_EQ(intro.debugger.BarWrapped, 0);
  EXPECT_EQ(CountAttr(2, 62, 3, kBar), 1);  // only the arrow's cell
  EXPECT_EQ(Char(11, 3), 0x10);
  EXPECT_EQ(CountAttr(2, 62, 17, kPlain), 61);
  DebuggerStep(intro);
  EXPECT_EQ(intro.debugger.BarRow, 4);
  EXPECT_EQ(CountAttr(2, 62, 4, kBar), 61);
  EXPECT_EQ(CountAttr(2, 62, 3, kPlain), 61);
}

TEST_F(DebuggerSceneTest, BackwardJumpOnlyFromRowEightDown) {
  struct Case {
    uint16_t barRow;
    uint32_t roll;
    uint16_t expected;
  };
  const Case cases[] = {{8, 14, 5}, {7, 14, 8}, {12, 13, 13}, {16, 14, 13}, {4, 14, 5}};
  for (const Case& c : cases) {
    StartDebuggerScene(intro);
    intro.debugger.BarRow = c.barRow;
    Queue(15, {c.roll});
    DebuggerStep(intro);
    EXPECT_EQ(intro.debugger.BarRow, c.expected) << "from row " << c.barRow << " roll " << c.roll;
    EXPECT_EQ(CountAttr(2, 62, c.expected, kBar), 61);
  }
}

TEST_F(DebuggerSceneTest, ArrivingOnRowSeventeenRegeneratesTheCodePane) {
  EXPECT_EQ(HexLetterFor(5324), "A");  // 11 divides it
  EXPECT_EQ(HexLetterFor(5328), "F");  // 12 and 16 do; the later test wins
  EXPECT_EQ(HexLetterFor(5326), "");
  intro.debugger.BarRow = 16;
  Queue(14, {1, 0, 13});
  DebuggerStep(intro);
  EXPECT_EQ(Text(2, 10, 4), "  cs:532A");
  EXPECT_EQ(Text(12, 17, 4), "CD21  ");
  EXPECT_EQ(Text(12, 17, 6), "AA    ");
  EXPECT_EQ(Text(7, 10, 6), "5326");
  EXPECT_EQ(Text(7, 10, 8), "532F");
  EXPECT_EQ(Text(7, 10, 17), "5337");
  EXPECT_EQ(Attr(2, 4), kPlain);
  EXPECT_EQ(intro.debugger.CodeRow, 3);
  EXPECT_EQ(intro.debugger.CodeAddress, 5337);
}

TEST_F(DebuggerSceneTest, FlagFlipsItsDigitAndColour) {
  // Row 9 holds the flag i=1 in black; two flag events on it.
  Queue(8000, {7601, 7601});
  Queue(8, {6, 6});
  DebuggerStep(intro);
  EXPECT_EQ(Char(79, 9), '0');
  EXPECT_EQ(Attr(79, 9), kBright);
  DebuggerStep(intro);
  EXPECT_EQ(Char(79, 9), '1');
  EXPECT_EQ(Attr(79, 9), kPlain);
}

TEST_F(DebuggerSceneTest, EventRollThresholds) {
  struct Case {
    uint32_t roll;
    bool registerLit, flagFlipped, stackWritten;
  };
  const Case cases[] = {
      {5900, false, false, false}, {5901, false, false, true}, {6000, false, false, true},
      {6001, true, false, true},   {7600, true, false, true},  {7601, true, true, true},
  };
  for (const Case& c : cases) {
    StartDebuggerScene(intro);
    Queue(8000, {c.roll});
    Queue(12, {2});  // register cx on row 5
    Queue(8, {0});   // flag c on row 3
    Queue(9000, {1234});
    Queue(4, {1});  // stack value on row 21
    DebuggerStep(intro);
    EXPECT_EQ(Attr(66, 5) == kBright, c.registerLit) << c.roll;
    EXPECT_EQ(Char(79, 3) == '1', c.flagFlipped) << c.roll;
    EXPECT_EQ(Text(74, 77, 21) == "1234", c.stackWritten) << c.roll;
    random.queued.clear();
  }
}

TEST_F(DebuggerSceneTest, StackValueOnTheLastRowRollsAgain) {
  Queue(8000, {5950});
  Queue(9000, {7000, 42});
  Queue(4, {3, 0});
  DebuggerStep(intro);
  EXPECT_EQ(Text(74, 77, 23), "7000");
  EXPECT_EQ(Text(74, 75, 20), "42");
  EXPECT_EQ(Text(69, 72, 23), "4000");  // StackTop counted up once
  EXPECT_EQ(Text(69, 72, 19), "3996");
}

TEST(DebuggerScene, RunsUntilIpReaches5430) {
  machine::Machine machine;
  platform::Platform platform{machine};
  Intro intro{platform};
  RunDebuggerScene(intro);
  EXPECT_EQ(intro.debugger.IpValue, kDebuggerEndIp);
  EXPECT_EQ(intro.debugger.StackTop, 3999 + 107);
  std::string ip;
  for (int column = 69; column <= 72; ++column) {
    ip += static_cast<char>(machine.Memory().Read8(kTextMemory + CellCharOffset(column, 15)));
  }
  EXPECT_EQ(ip, "5430");
}

}  // namespace
}  // namespace zorvan::intro
