#include <gtest/gtest.h>

#include <string>

#include "intro/debugger_screen.h"

namespace zorvan::intro {
namespace {

std::string RowText(int row, int firstColumn, int lastColumn) {
  std::string text;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    text += static_cast<char>(DebuggerScreen[CellCharOffset(column, row)]);
  }
  return text;
}

// Spot checks of the cells the animation reads and writes, and of the glyph bytes.
TEST(DebuggerScreen, CellsTheSceneRelyOn) {
  EXPECT_EQ(RowText(15, 66, 72), "ip 528F");
  EXPECT_EQ(RowText(3, 2, 10), "  cs:530a");
  EXPECT_EQ(RowText(21, 69, 77), "4000 0f20");
  EXPECT_EQ(RowText(23, 73, 77), "\x10" "FF20");
  EXPECT_EQ(RowText(25, 1, 7), "F1-Help");
  struct Cell {
    int column, row;
    uint8_t character, attr;
  };
  const Cell cells[] = {
      {1, 2, 0xC9, 0x3F},  {63, 3, 0x1E, 0x13}, {63, 4, 0xB1, 0x31}, {63, 16, 0xFE, 0x13},
      {63, 17, 0x1F, 0x13}, {79, 9, '1', 0x30},  {79, 3, '0', 0x30},  {79, 11, ' ', 0x3F},
      {3, 1, 0xF0, 0x74},  {76, 1, 'R', 0x2F},  {77, 2, 0x12, 0x3A}, {78, 2, ']', 0x3F},
      {66, 15, 'i', 0x3F}, {68, 15, ' ', 0x30}, {64, 16, ' ', 0x33}, {2, 18, 0x11, 0x13},
      {62, 18, 0x10, 0x13}, {63, 18, 0xC5, 0x3F}, {79, 24, 0xC4, 0x3A}, {80, 13, ' ', 0x0F},
      {74, 25, '0', 0x74}, {76, 25, 'M', 0x70}, {39, 19, 0xA0, 0x30}, {65, 19, ' ', 0x3F},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(DebuggerScreen[CellCharOffset(c.column, c.row)], c.character)
        << c.column << "," << c.row;
    EXPECT_EQ(DebuggerScreen[CellAttrOffset(c.column, c.row)], c.attr) << c.column << "," << c.row;
  }
}

}  // namespace
}  // namespace zorvan::intro
