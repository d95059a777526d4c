#include <gtest/gtest.h>

#include "machine/machine.h"
#include "support/text_screen.h"

namespace zorvan::machine {
namespace {

using test_support::TextAttr;
using test_support::TrimmedRow;

uint32_t Bda(uint16_t offset) { return bda::kBase + offset; }

TEST(Bios, BootsIntoColourTextWithThePromptLineAndTheCursorBelowIt) {
  MachineConfig config;
  config.commandLine = "ZORVAN";
  Machine machine(config);
  EXPECT_EQ(machine.Memory().Read8(Bda(bda::kVideoMode)), 3);
  EXPECT_EQ(machine.Memory().Read16(Bda(bda::kColumns)), 80);
  EXPECT_EQ(TrimmedRow(machine, 0), "C:\\>ZORVAN");
  EXPECT_EQ(TrimmedRow(machine, 1), "");
  const CursorPosition cursor = machine.BiosServices().GetCursorPosition(0);
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.column, 0);
  EXPECT_EQ(TextAttr(machine, 0, 0), 0x07);
}

TEST(Bios, TimeOfDayStartsFromTheConfiguredSeconds) {
  MachineConfig config;
  config.timeOfDaySeconds = 12 * 3600;
  Machine machine(config);
  EXPECT_EQ(machine.BiosServices().TimeOfDay(), 786521u);  // 43200 s at 1193182/65536 Hz
}

TEST(Bios, ModeSetsProgramTheDataAreaAndClearTheirMemory) {
  struct Case {
    uint8_t mode;
    uint16_t columns;
    uint32_t memory;
    uint8_t clearedByte;
    uint8_t cursorStart, cursorEnd;
  };
  const Case cases[] = {
      {0x03, 80, 0xB8000, ' ', 0x06, 0x07},
      {0x01, 40, 0xB8000, ' ', 0x06, 0x07},
      {0x07, 80, 0xB0000, ' ', 0x0B, 0x0C},
      {0x13, 40, 0xA0000, 0x00, 0x06, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Machine machine;
    machine.Memory().Fill(c.memory, 0x10000, 0x55);
    machine.BiosServices().SetVideoMode(c.mode);
    EXPECT_EQ(machine.BiosServices().VideoMode(), c.mode);
    EXPECT_EQ(machine.BiosServices().Columns(), c.columns);
    EXPECT_EQ(machine.Memory().Read8(c.memory), c.clearedByte);
    EXPECT_EQ(machine.Memory().Read8(c.memory + (c.mode == 0x13 ? 63999 : 3998)), c.clearedByte);
    EXPECT_EQ(machine.Memory().Read8(Bda(bda::kCursorStartLine)), c.cursorStart);
    EXPECT_EQ(machine.Memory().Read8(Bda(bda::kCursorEndLine)), c.cursorEnd);
  }
}

TEST(Bios, UnknownModeChangesNothingAndBitSevenKeepsMemory) {
  Machine machine;
  machine.BiosServices().SetVideoMode(0x42);
  EXPECT_EQ(machine.BiosServices().VideoMode(), 3);
  EXPECT_EQ(TrimmedRow(machine, 0), "C:\\>ZORVAN");
  machine.BiosServices().SetVideoMode(0x83);
  EXPECT_EQ(machine.BiosServices().VideoMode(), 3);
  EXPECT_EQ(TrimmedRow(machine, 0), "C:\\>ZORVAN");
}

TEST(Bios, CursorShapeReachesTheAdapterInSixteenLineCells) {
  struct Case {
    uint8_t mode, start, end;
    bool visible;
    int first, last;
  };
  const Case cases[] = {
      {0x03, 0x06, 0x07, true, 13, 14},  // the underline of colour modes
      {0x07, 0x0B, 0x0C, true, 13, 14},  // the underline of the monochrome mode
      {0x03, 0x20, 0x20, false, 0, 0},   // bit 5: no cursor
      {0x03, 0x00, 0x0F, true, 0, 15},   // given in 16-line units already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(int{c.start}));
    Machine machine;
    machine.BiosServices().SetVideoMode(c.mode);
    machine.BiosServices().SetCursorShape(c.start, c.end);
    EXPECT_EQ(machine.Memory().Read8(Bda(bda::kCursorStartLine)), c.start);
    EXPECT_EQ(machine.Memory().Read8(Bda(bda::kCursorEndLine)), c.end);
    const TextCursor cursor = machine.Video().Cursor();
    EXPECT_EQ(cursor.visible, c.visible);
    if (c.visible) {
      EXPECT_EQ(cursor.firstLine, c.first);
      EXPECT_EQ(cursor.lastLine, c.last);
    }
  }
}

TEST(Bios, ScrollDownPastTheLastRowMovesTheWholeScreenDown) {
  Machine machine;
  Bios& bios = machine.BiosServices();
  for (int row = 0; row < 25; ++row)
    machine.Memory().Write16(bios.TextCellAddress(row, 0), 0x1E00 | ('A' + row));
  bios.ScrollDown(1, 0x00, 0, 0, 25, 79);  // one row past the screen, as the opening scroll asks
  EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(0, 0)), 0x0020);
  for (int row = 1; row < 25; ++row) {
    EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(row, 0)), 0x1E00 | ('A' + row - 1));
  }
}

TEST(Bios, ScrollWindowsKeepTheirOutsideAndZeroLinesBlanks) {
  Machine machine;
  Bios& bios = machine.BiosServices();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column)
      machine.Memory().Write16(bios.TextCellAddress(row, column), 0x0700 | 'x');
  }
  bios.ScrollUp(0, 0x1F, 2, 3, 4, 5);
  EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(2, 3)), 0x1F20);
  EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(4, 5)), 0x1F20);
  EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(4, 6)), 0x0778);
  EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(1, 3)), 0x0778);
  bios.ScrollDown(3, 0x00, 20, 70, 10, 60);  // inverted corners: nothing happens
  EXPECT_EQ(machine.Memory().Read16(bios.TextCellAddress(15, 65)), 0x0778);
}

TEST(Bios, ReadCharAttrReadsTheCellUnderTheCursor) {
  Machine machine;
  Bios& bios = machine.BiosServices();
  machine.Memory().Write16(bios.TextCellAddress(7, 9), 0x3BDB);
  bios.SetCursorPosition(0, 7, 9);
  EXPECT_EQ(bios.ReadCharAttr(0), 0x3BDB);
}

}  // namespace
}  // namespace zorvan::machine
