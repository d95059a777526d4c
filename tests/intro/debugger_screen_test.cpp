#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/screen_dump.h"
#include "intro/debugger_scene.h"
#include "intro/debugger_screen.h"
#include "support/intro_run.h"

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
  EXPECT_EQ(RowText(23, 73, 77),
            "\x10"
            "FF20");
  EXPECT_EQ(RowText(25, 1, 7), "F1-Help");
  struct Cell {
    int column, row;
    uint8_t character, attr;
  };
  const Cell cells[] = {
      {1, 2, 0xC9, 0x3F},   {63, 3, 0x1E, 0x13},  {63, 4, 0xB1, 0x31},  {63, 16, 0xFE, 0x13},
      {63, 17, 0x1F, 0x13}, {79, 9, '1', 0x30},   {79, 3, '0', 0x30},   {79, 11, ' ', 0x3F},
      {3, 1, 0xF0, 0x74},   {76, 1, 'R', 0x2F},   {77, 2, 0x12, 0x3A},  {78, 2, ']', 0x3F},
      {66, 15, 'i', 0x3F},  {68, 15, ' ', 0x30},  {64, 16, ' ', 0x33},  {2, 18, 0x11, 0x13},
      {62, 18, 0x10, 0x13}, {63, 18, 0xC5, 0x3F}, {79, 24, 0xC4, 0x3A}, {80, 13, ' ', 0x0F},
      {74, 25, '0', 0x74},  {76, 25, 'M', 0x70},  {39, 19, 0xA0, 0x30}, {65, 19, ' ', 0x3F},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(DebuggerScreen[CellCharOffset(c.column, c.row)], c.character) << c.column << "," << c.row;
    EXPECT_EQ(DebuggerScreen[CellAttrOffset(c.column, c.row)], c.attr) << c.column << "," << c.row;
  }
}

// The debugger window as a screen dump shows it (rows as UTF-8, then "attrs:" and the attribute
// rows), transcribed separately from the window's own tables, row by row and cell by cell.
std::vector<std::string> ExpectedDump() {
  std::ifstream file(ZORVAN_SOURCE_DIR "/tests/intro/data/debugger_screen.txt", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The dump without its header line (time, mode and cursor).
std::vector<std::string> DumpLines(machine::Machine& machine) {
  std::istringstream in(frontend::TextScreenDump(machine));
  std::vector<std::string> lines;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(DebuggerScreen, DumpAtTheSceneStartMatchesTheWindowCellForCell) {
  const std::vector<std::string> expected = ExpectedDump();
  ASSERT_EQ(expected.size(), 51u);
  test_support::IntroRun run("");
  StartDebuggerScene(run.Intro());
  const std::vector<std::string> dump = DumpLines(run.Machine());
  ASSERT_EQ(dump.size(), expected.size());
  for (size_t line = 0; line < dump.size(); ++line) EXPECT_EQ(dump[line], expected[line]) << line;
}

// After the 107 steps of a whole headless show the frame, the menu, the divider and the key line
// are untouched; the panes have moved.
TEST(DebuggerScreen, AnimationLeavesTheFrameAsStored) {
  const std::vector<std::string> expected = ExpectedDump();
  test_support::IntroRun run("n@0.5", "plasma");
  ASSERT_EQ(run.Run(), -1);
  const std::vector<std::string> dump = DumpLines(run.Machine());
  ASSERT_EQ(dump.size(), expected.size());
  for (const int row : {1, 2, 18, 24, 25}) {
    EXPECT_EQ(dump[row - 1], expected[row - 1]) << "row " << row;
    EXPECT_EQ(dump[25 + row], expected[25 + row]) << "attributes of row " << row;
  }
  EXPECT_NE(dump[14], expected[14]);  // the ip register counted to 5430
  EXPECT_NE(dump[14].find("ip 5430"), std::string::npos);
}

}  // namespace
}  // namespace zorvan::intro
