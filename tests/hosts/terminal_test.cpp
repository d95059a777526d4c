#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <memory>
#include <string>

#include "hosts/terminal_screen.h"
#include "media/cp437.h"
#include "support/intro_run.h"
#include "support/scratch_folder.h"

namespace zorvan::frontend {
namespace {

constexpr TerminalSize kSize{100, 30};
// The 80x25 text screen sits in the middle of the 100x30 terminal.
constexpr int kLeft = 10;
constexpr int kTop = 2;

// A terminal emulator fed with what the screen writes.
class Emulator {
 public:
  Emulator() : vterm_(vterm_new(kSize.rows, kSize.columns), vterm_free) {
    vterm_set_utf8(vterm_.get(), 1);
    screen_ = vterm_obtain_screen(vterm_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vterm_.get(), bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) AppendUtf8(text, Cell(row, column + i).chars[0]);
    return text;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_ = nullptr;
};

uint32_t RgbOf(const VTermColor& color) {
  if (!VTERM_COLOR_IS_RGB(&color)) return 0xFF000000;  // not a 24-bit colour
  return (uint32_t{color.rgb.red} << 16) | (uint32_t{color.rgb.green} << 8) | color.rgb.blue;
}

// The show on a fresh machine with N answered, stopped where `scene` starts.
std::vector<TerminalCell> CellsWhere(const std::string& scene) {
  test_support::IntroRun run("n@0.5", scene);
  EXPECT_EQ(run.Run(), -1) << scene;
  return TerminalCells(run.Machine(), kSize, run.Machine().Now());
}

TEST(TerminalScreen, TextScreensReachTheTerminalAsTheirGlyphsAndColours) {
  Emulator question;
  TerminalScreen screen(TerminalColors::kTrueColor);
  std::string out;
  screen.Update(CellsWhere("scroll"), kSize, out);
  question.Feed(out);
  EXPECT_EQ(question.Text(kTop + 1, kLeft + 20, 40), "-=-=-=Do you want GUS-music? [Y/N]=-=-=-");
  EXPECT_EQ(RgbOf(question.Cell(kTop + 1, kLeft + 30).fg), 0x00AAAAu);
  EXPECT_EQ(RgbOf(question.Cell(kTop + 1, kLeft + 30).bg), 0x000000u);

  // The debugger: box drawing in code page 437, white and black on cyan, the menu on grey.
  Emulator debugger;
  out.clear();
  screen.Update(CellsWhere("plasma"), kSize, out);
  debugger.Feed(out);
  EXPECT_EQ(debugger.Text(kTop + 1, kLeft, 16), "╔═[■]═CPU 80486═");
  EXPECT_EQ(RgbOf(debugger.Cell(kTop + 1, kLeft).fg), 0xFFFFFFu);
  EXPECT_EQ(RgbOf(debugger.Cell(kTop + 1, kLeft + 1).fg), 0x000000u);
  EXPECT_EQ(RgbOf(debugger.Cell(kTop + 1, kLeft + 1).bg), 0x00AAAAu);
  EXPECT_EQ(debugger.Text(kTop, kLeft + 5, 4), "File");
  EXPECT_EQ(RgbOf(debugger.Cell(kTop, kLeft + 5).bg), 0xAAAAAAu);
  // The screen was drawn from the question's: cells that stayed were not written again, and
  // nothing changes nothing.
  const size_t changed = out.size();
  out.clear();
  screen.Update(CellsWhere("plasma"), kSize, out);
  EXPECT_EQ(out, "");
  EXPECT_GT(changed, 0u);
}

TEST(TerminalScreen, PaletteOf256ColoursWhenTheTerminalHasNoTrueColour) {
  EXPECT_EQ(TerminalColorsFromEnvironment("truecolor"), TerminalColors::kTrueColor);
  EXPECT_EQ(TerminalColorsFromEnvironment("24bit"), TerminalColors::kTrueColor);
  EXPECT_EQ(TerminalColorsFromEnvironment(nullptr), TerminalColors::k256);
  for (const auto& [rgb, index] : {std::pair{0x000000u, 16},
                                   {0xFFFFFFu, 231},
                                   {0x00AAAAu, 37},
                                   {0xAA0000u, 124},
                                   {0x555555u, 240},
                                   {0xFF5555u, 203}}) {
    EXPECT_EQ(Xterm256Index(rgb), index) << std::hex << rgb;
  }
  Emulator emulator;
  TerminalScreen screen(TerminalColors::k256);
  std::string out;
  screen.Update(CellsWhere("scroll"), kSize, out);
  emulator.Feed(out);
  const VTermColor cyan = emulator.Cell(kTop + 1, kLeft + 30).fg;
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cyan));
  EXPECT_EQ(cyan.indexed.idx, 37);
}

TEST(TerminalScreen, ModeThirteenAsHalfBlocksAtFourToThree) {
  test_support::IntroRun run("n@0.5", "titles");
  ASSERT_EQ(run.Run(), -1);
  ASSERT_FALSE(run.Machine().Video().Mode().text);
  const std::vector<TerminalCell> cells = TerminalCells(run.Machine(), kSize, 0);
  // 30 rows of two pixels each make 60 pixel rows; 4:3 of that is 80 columns, centred.
  for (int row = 0; row < kSize.rows; ++row) {
    for (int column = 0; column < kSize.columns; ++column) {
      const TerminalCell& cell = cells[static_cast<size_t>(row) * kSize.columns + column];
      if (column < 10 || column >= 90) {
        EXPECT_EQ(cell, TerminalCell{}) << row << "," << column;
      } else {
        EXPECT_TRUE(cell.glyph == U'\u2580' ? cell.foreground != cell.background
                                            : cell.glyph == U' ' && cell.foreground == cell.background);
      }
    }
  }
}

// Reads what the program writes to the terminal until it closes it; `type` sees what came so far.
std::string ReadAll(int master, pid_t child, const std::function<void(double, const std::string&)>& type) {
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > 120) {  // a hang, not a slow machine
      kill(child, SIGKILL);
      ADD_FAILURE() << "the show did not end";
      return out;
    }
    type(seconds, out);
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[65536];
    const ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) return out;  // the program has gone
    out.append(buffer, static_cast<size_t>(count));
  }
}

TEST(TerminalShow, KeysFromTheTerminalAndTheTerminalGivenBackAfterEscape) {
  test_support::ScratchFolder folder(true);
  termios cooked{};
  cfmakeraw(&cooked);
  cooked.c_iflag |= ICRNL;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  winsize size{static_cast<unsigned short>(kSize.rows), static_cast<unsigned short>(kSize.columns), 0, 0};
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &cooked, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(folder.Path().c_str()) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "none", 1);  // no sound device: the show says so and runs silent
    setenv("COLORTERM", "truecolor", 1);
    execl(ZORVAN_BINARY, ZORVAN_BINARY, "--terminal", static_cast<char*>(nullptr));
    _exit(127);
  }
  // N once the question is on the screen, then Escape until the show takes it, from the welcome
  // screen on: each key waits for what it answers, however slowly the machine runs the show.
  bool answered = false;
  double lastEscape = 0;
  const std::string out = ReadAll(master, child, [&](double seconds, const std::string& shown) {
    if (!answered) {
      answered = shown.find("GUS-music?") != std::string::npos && write(master, "n", 1) == 1;
      return;
    }
    if (shown.find("Zorvanquelitrimbasco") != std::string::npos && seconds - lastEscape > 0.5) {
      lastEscape = seconds;
      if (write(master, "\x1b", 1) != 1) lastEscape = 0;
    }
  });
  termios after{};
  const bool modes = tcgetattr(master, &after) == 0;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  Emulator terminal;
  terminal.Feed(out);
  // The ending screen stays, the cursor is shown again below it, and the line about the sound
  // device waited until the terminal was given back.
  EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u);
  const size_t shown = out.rfind("\x1b[?25h");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(out.find("the show runs silent", shown), std::string::npos);
  bool ending = false;
  for (int row = 0; row < kSize.rows; ++row) {
    ending = ending || terminal.Text(row, kLeft, 80).find("You have been watchin'") != std::string::npos;
  }
  EXPECT_TRUE(ending);
  ASSERT_TRUE(modes);
  EXPECT_TRUE((after.c_lflag & ICANON) && (after.c_lflag & ECHO) && (after.c_lflag & ISIG));
}

}  // namespace
}  // namespace zorvan::frontend
