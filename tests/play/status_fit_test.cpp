// The live status block fitted to the terminal: a long channel list scrolls, lines are cut to the
// width by the glyphs they show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status_display.h"

namespace zorvan::play {
namespace {

// Three heading lines, 32 channel lines "c1".."c32", the key line.
std::vector<std::string> Block() {
  std::vector<std::string> lines{"file", "title", "order"};
  for (int c = 1; c <= 32; ++c) lines.push_back("c" + std::to_string(c));
  lines.emplace_back("keys");
  return lines;
}

TEST(StatusFit, LongListsScrollInsideTheTerminal) {
  const struct {
    TerminalSize size;
    int scroll, scrolled;
    const char* firstChannel;
  } cases[] = {
      {{80, 24}, 0, 0, "c1"},                              // 23 lines: 19 channels
      {{80, 24}, 5, 5, "c6"},  {{80, 24}, 99, 13, "c14"},  // the last page, c14..c32
      {{80, 24}, -3, 0, "c1"}, {{60, 15}, 99, 22, "c23"},  // 14 lines: 10 channels
      {{80, 60}, 7, 0, "c1"},                              // all fit
  };
  for (const auto& test : cases) {
    int scroll = test.scroll;
    const std::vector<std::string> lines = FitLines(Block(), 3, 32, test.size, scroll);
    EXPECT_EQ(static_cast<int>(lines.size()), std::min(test.size.rows - 1, 36)) << test.size.rows;
    EXPECT_EQ(scroll, test.scrolled);
    EXPECT_EQ(lines[3], test.firstChannel);
    EXPECT_EQ(lines.back(), "keys");
    EXPECT_EQ(lines[0], "file");
  }
}

TEST(StatusFit, LinesCutToTheColumnsTheirGlyphsTake) {
  int scroll = 0;
  const std::vector<std::string> lines = FitLines(
      {std::string(100, 'x'), "[▁▂▃▄▅▆▇█]", "\x1b[7m  3 \x1b[36m01\x1b[39m tail"}, 0, 0, {6, 10}, scroll);
  EXPECT_EQ(lines[0], "xxxxxx");
  EXPECT_EQ(lines[1], "[▁▂▃▄▅");
  EXPECT_EQ(lines[2], "\x1b[7m  3 \x1b[36m01\x1b[39m");  // a colour change takes no column
}

TEST(StatusFit, FileNamesSendTheTerminalNoCommands) {
  EXPECT_EQ(ShownFileName("songs/ä \x1b]0;title\x07.mod"), "songs/ä ?]0;title?.mod");
  EXPECT_EQ(ShownFileName("a\xc2\x9b"
                          "31mb\x7f"),
            "a?31mb?");
}

}  // namespace
}  // namespace zorvan::play
