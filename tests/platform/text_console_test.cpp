#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/recording_host.h"
#include "support/text_screen.h"

namespace zorvan::platform {
namespace {

using test_support::RecordingHost;
using test_support::TextAttr;
using test_support::TrimmedRow;

struct Console : ::testing::Test {
  Console() { machine.SetHost(&host); }
  RecordingHost host;
  machine::Machine machine;
  Platform platform{machine};
};

TEST_F(Console, ColoursCombineAsTextAttributes) {
  struct Case {
    uint8_t color, background, attribute;
  };
  const Case cases[] = {{3, 0, 0x03}, {15, 1, 0x1F}, {11, 9, 0x1B}, {0x8E, 4, 0xCE}, {16 + 2, 0, 0x02}};
  for (const Case& c : cases) {
    platform.SetTextBackground(c.background);
    platform.SetTextColor(c.color);
    EXPECT_EQ(platform.TextAttribute(), c.attribute) << int{c.color} << " on " << int{c.background};
  }
}

TEST_F(Console, WritingWrapsAtTheColumnCountAndScrollsAtTheBottom) {
  platform.SetTextColor(3);
  platform.MoveCursor(78, 25);
  platform.WriteText("abcd");
  EXPECT_EQ(TrimmedRow(machine, 23).substr(77), "abc");
  EXPECT_EQ(TrimmedRow(machine, 24), "d");
  EXPECT_EQ(TextAttr(machine, 24, 0), 0x03);
  EXPECT_EQ(platform.CursorColumn(), 2);
  EXPECT_EQ(platform.CursorRow(), 25);
  EXPECT_EQ(TrimmedRow(machine, 0), "");  // the prompt line scrolled away
}

// The control characters and the scroll, one text each from a given cursor and attribute: the
// cursor after it, the rows it leaves (0-based, trailing spaces trimmed), and whether the last
// row is a line brought in by a scroll, blank in the attribute in effect.
TEST_F(Console, ControlCharactersAndScrollingTable) {
  struct Case {
    const char* what;
    int column, row;  // 1-based start
    uint8_t attribute;
    const char* text;
    int endColumn, endRow;
    std::vector<std::pair<int, std::string>> rows;
    bool scrolled;
  };
  // clang-format off
  const Case cases[] = {
      {"bell writes nothing", 5, 3, 0x07, "a\ab", 7, 3, {{2, "    ab"}}, false},
      {"backspace steps back and the next character overwrites", 5, 3, 0x07, "ab\bc", 7, 3, {{2, "    ac"}}, false},
      {"backspace at column 1 stays there", 1, 3, 0x07, "\b\bx", 2, 3, {{1, ""}, {2, "x"}}, false},
      {"carriage return goes to column 1 of the same row", 10, 4, 0x07, "abc\rX", 2, 4, {{3, "X        abc"}}, false},
      {"line feed keeps the column", 3, 5, 0x07, "a\nb", 5, 6, {{4, "  a"}, {5, "   b"}}, false},
      {"line feed on the last row scrolls", 1, 25, 0x1E, "low\n", 4, 25, {{23, "low"}, {24, ""}}, true},
      {"the last cell wraps into a scroll", 80, 25, 0x4F, "ab", 2, 25,
       {{23, std::string(79, ' ') + "a"}, {24, "b"}}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.SetTextBackground(0);
    platform.SetTextColor(7);
    platform.ClearScreen();
    platform.SetTextBackground(c.attribute >> 4);
    platform.SetTextColor(c.attribute & 0x0F);
    platform.MoveCursor(c.column, c.row);
    platform.WriteText(c.text);
    EXPECT_EQ(platform.CursorColumn(), c.endColumn);
    EXPECT_EQ(platform.CursorRow(), c.endRow);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(TrimmedRow(machine, row), text) << "row " << row;
    if (c.scrolled) {
      for (int column = 1; column < 80; ++column) {
        ASSERT_EQ(TextAttr(machine, 24, column), c.attribute) << "column " << column;
      }
    }
  }
}

TEST_F(Console, FortyColumnModeWrapsAtColumnForty) {
  platform.BiosSetVideoMode(0x01);
  platform.MoveCursor(39, 1);
  platform.WriteText("xyz");
  EXPECT_EQ(TrimmedRow(machine, 0).substr(38), "xy");
  EXPECT_EQ(TrimmedRow(machine, 1), "z");
  platform.MoveCursor(41, 1);  // outside the window: ignored
  EXPECT_EQ(platform.CursorColumn(), 2);
  EXPECT_EQ(platform.CursorRow(), 2);
}

TEST_F(Console, LinesNumbersAndClear) {
  platform.SetTextBackground(1);
  platform.ClearScreen();
  EXPECT_EQ(host.screenChanges, 1);
  EXPECT_EQ(TextAttr(machine, 24, 79), 0x17);
  EXPECT_EQ(platform.CursorRow(), 1);
  platform.WriteText("[ ");
  platform.WriteNumber(54000);
  platform.WriteLine(" bytes");
  platform.WriteNumber(-7);
  platform.WriteLine();
  EXPECT_EQ(TrimmedRow(machine, 0), "[ 54000 bytes");
  EXPECT_EQ(TrimmedRow(machine, 1), "-7");
  EXPECT_EQ(platform.CursorColumn(), 1);
  EXPECT_EQ(platform.CursorRow(), 3);
}

TEST_F(Console, DelaysAreExactAndScaleWithSpeed) {
  const machine::TimeNs start = machine.Now();
  platform.DelayMs(110);
  EXPECT_EQ(machine.Now() - start, 110 * machine::kNsPerMs);
  machine::MachineConfig config;
  config.speed = 4.0;
  machine::Machine fast(config);
  Platform fastPlatform(fast);
  fastPlatform.DelayMs(110);
  EXPECT_EQ(fast.Now(), 27'500'000);
}

TEST_F(Console, ExtendedKeysComeAsTwoReadsAndNoKeyEndsTheProgram) {
  machine.Keyboard().PressKey(0x48);  // cursor up: no character
  machine.Keyboard().PressKey(0x15);  // y
  machine.Advance(machine::kNsPerMs);
  EXPECT_EQ(platform.ReadKeyChar(), 0);
  EXPECT_EQ(platform.ReadKeyChar(), 0x48);
  EXPECT_EQ(platform.ReadKeyChar(), 'y');
  EXPECT_EQ(host.keyWaits, 0);
  try {
    platform.ReadKeyChar();
    FAIL() << "a read with no key coming must end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, kNoMoreInputExitCode);
  }
  EXPECT_EQ(host.keyWaits, 1);
}

TEST_F(Console, RandomNumbersRepeatFromTheSameClock) {
  platform.SeedRandomFromClock();
  std::vector<uint32_t> first;
  for (int i = 0; i < 50; ++i) first.push_back(platform.RandomBelow(7));
  platform.SeedRandomFromClock();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(platform.RandomBelow(7), first[i]);
    EXPECT_LT(first[i], 7u);
  }
  EXPECT_EQ(platform.RandomBelow(0), 0u);
  EXPECT_EQ(platform.MemoryAvailable(), 54000u);
}

TEST_F(Console, RuntimeIoErrorReportsOnScreenAndStderrAfterTheCleanup) {
  int cleanups = 0;
  platform.SetIoErrorCleanup([&] { ++cleanups; });
  platform.BiosSetVideoMode(0x13);
  platform.SetTextColor(0);
  try {
    platform.RuntimeIoError(2, "64_blob.raw");
    FAIL() << "the report must end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 2);
  }
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(platform.BiosVideoMode(), 3);
  EXPECT_EQ(TrimmedRow(machine, 0), "Runtime error 2: file not found (64_blob.raw)");
  EXPECT_EQ(TextAttr(machine, 0, 0), 0x07);
  EXPECT_EQ(host.errors, "Runtime error 2: file not found (64_blob.raw)\n");
  try {
    platform.RuntimeIoError(0, "");
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  EXPECT_EQ(cleanups, 1);
}

TEST_F(Console, EndProgramUnwindsWithItsCode) {
  try {
    platform.EndProgram(0);
    FAIL();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
}

}  // namespace
}  // namespace zorvan::platform
