// zorvan-play's live display in a pseudo-terminal read by a terminal emulator, with no sound
// device (the sound library's dummy driver plays in time and sounds nothing).

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/cp437.h"
#include "support/module_builder.h"
#include "support/scratch_folder.h"

namespace zorvan {
namespace {

using Clock = std::chrono::steady_clock;

// 8 orders of 64 rows at speed 2: 2.56 s each, 20.48 s in all.
std::string WriteSong(const test_support::ScratchFolder& folder) {
  test_support::ModLayout layout;
  layout.songLength = 8;
  layout.cells = {{.pattern = 0, .row = 0, .channel = 0, .effect = 0xF, .parameter = 2}};
  const test_support::Bytes bytes = test_support::BuildMod(layout);
  const std::string path = (folder / "song.mod").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Where the player's standard streams go besides the terminal.
enum class Streams {
  kErrorNowhere,   // standard error to /dev/null: the display must come on the terminal itself
  kOutputNowhere,  // standard output to /dev/null (raw samples), standard error on the terminal
};

// zorvan-play under a small job-control shell on a pseudo-terminal of its own: the shell runs
// the player in the terminal's foreground, reports a stop with "STOPPED" and, on a line typed,
// puts it in the foreground again and continues it.
class LiveSession {
 public:
  LiveSession(const std::string& module, int columns, int rows)
      : LiveSession(std::vector<std::string>{module}, columns, rows) {}
  LiveSession(const std::vector<std::string>& arguments, int columns, int rows,
              Streams streams = Streams::kErrorNowhere)
      : vterm_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vterm_.get(), 1);
    screen_ = vterm_obtain_screen(vterm_.get());
    vterm_screen_reset(screen_, 1);
    termios cooked{};
    cfmakeraw(&cooked);
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_cc[VSUSP] = 0x1A;
    cooked.c_cc[VINTR] = 0x03;
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    shell_ = forkpty(&master_, nullptr, &cooked, &size);
    if (shell_ == 0) RunShell(arguments, streams);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~LiveSession() {
    if (shell_ > 0 && waitpid(shell_, nullptr, WNOHANG) == 0) {
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
    close(master_);
  }

  // Reads until `until` holds of what came so far (since `from`), at most 20 s; false on a
  // timeout or when the shell has gone.
  bool ReadUntil(const std::function<bool(const std::string&)>& until, size_t from = 0) {
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(20)) {
      if (until(out_.substr(std::min(from, out_.size())))) return true;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      char buffer[65536];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return until(out_.substr(std::min(from, out_.size())));
      out_.append(buffer, static_cast<size_t>(count));
      vterm_input_write(vterm_.get(), buffer, static_cast<size_t>(count));
    }
    return false;
  }
  bool ReadUntilText(const std::string& text, size_t from = 0) {
    return ReadUntil([&](const std::string& seen) { return seen.find(text) != std::string::npos; }, from);
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void Resize(int columns, int rows) {
    vterm_set_size(vterm_.get(), rows, columns);
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }
  // The shell's exit status once it has gone (it exits with the player's code), -1 after 20 s.
  int ExitCode() {
    ReadUntil([](const std::string&) { return false; });  // to the end of the output
    int status = 0;
    for (int i = 0; i < 100 && waitpid(shell_, &status, WNOHANG) == 0; ++i) usleep(20000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Out() const { return out_; }
  // The rows of the screen holding `text`.
  int RowsWith(const std::string& text) const {
    int rows = 0, columns = 0;
    vterm_get_size(vterm_.get(), &rows, &columns);
    int found = 0;
    for (int row = 0; row < rows; ++row) found += Row(row, columns).find(text) != std::string::npos;
    return found;
  }
  std::string Row(int row, int columns) const {
    std::string text;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      frontend::AppendUtf8(text, cell.chars[0] != 0 ? cell.chars[0] : U' ');
    }
    return text;
  }

 private:
  [[noreturn]] static void RunShell(const std::vector<std::string>& arguments, Streams streams) {
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      const int nowhere = open("/dev/null", O_WRONLY);
      dup2(nowhere, streams == Streams::kErrorNowhere ? STDERR_FILENO : STDOUT_FILENO);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      std::vector<char*> argv{const_cast<char*>(ZORVAN_PLAY_BINARY)};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(ZORVAN_PLAY_BINARY, argv.data());
      _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED) != job) _exit(126);
      if (!WIFSTOPPED(status)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
      tcsetpgrp(STDIN_FILENO, getpgrp());
      if (write(STDOUT_FILENO, "STOPPED\n", 8) != 8) _exit(124);
      char line[16];
      if (read(STDIN_FILENO, line, sizeof line) <= 0) _exit(123);
      tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
    }
  }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t shell_ = -1;
  std::string out_;
};

TEST(PlayTerminal, DisplayOnTheTerminalSurvivesResizesAndAStop) {
  test_support::ScratchFolder folder;
  LiveSession session(WriteSong(folder), 100, 30);
  // Standard error goes to /dev/null; the display is there all the same.
  ASSERT_TRUE(session.ReadUntilText("space pause"));
  EXPECT_NE(session.Out().find("\x1b[?25l"), std::string::npos);
  EXPECT_FALSE(session.Modes().c_lflag & ICANON);

  // Down to 60x15 and back: one block, no line left from a draw at the other width.
  session.Resize(60, 15);
  size_t from = session.Out().size();
  ASSERT_TRUE(session.ReadUntilText("\x1b[2J", from));
  ASSERT_TRUE(session.ReadUntilText("space pause", session.Out().rfind("\x1b[2J")));
  session.Resize(100, 30);
  from = session.Out().size();
  ASSERT_TRUE(session.ReadUntilText("\x1b[2J", from));
  ASSERT_TRUE(session.ReadUntilText("space pause", session.Out().rfind("\x1b[2J")));
  EXPECT_EQ(session.RowsWith("pattern "), 1);
  EXPECT_EQ(session.RowsWith("space pause"), 1);
  EXPECT_EQ(session.RowsWith("song.mod"), 1);

  // Ctrl-Z gives the terminal back as it was, cursor shown; fg takes it again and redraws.
  from = session.Out().size();
  session.Type("\x1a");
  ASSERT_TRUE(session.ReadUntilText("STOPPED", from));
  EXPECT_NE(session.Out().find("\x1b[?25h", from), std::string::npos);
  termios modes = session.Modes();
  EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO));
  from = session.Out().size();
  session.Type("\n");
  ASSERT_TRUE(session.ReadUntilText("space pause", from));
  EXPECT_NE(session.Out().find("\x1b[?25l", from), std::string::npos);
  EXPECT_FALSE(session.Modes().c_lflag & ICANON);

  session.Type("\x1b");  // Escape quits
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.Out().rfind("\x1b[?25h"), session.Out().rfind("\x1b[?25"));
}

TEST(PlayTerminal, SeekingByTimeAndByOrderMovesTheClockAndTheEnd) {
  test_support::ScratchFolder folder;
  LiveSession session(WriteSong(folder), 100, 30);
  ASSERT_TRUE(session.ReadUntilText("space pause"));
  // 10 s on from where play stands: into order 3 (from 7.68 s) or, started late, order 4 (from
  // 10.24 s). The order shown with a time past 10 s is where it went.
  session.Type("]");
  int order = 0;
  ASSERT_TRUE(session.ReadUntil([&](const std::string& out) {
    for (const int landed : {3, 4}) {
      const size_t at = out.rfind("order   " + std::to_string(landed) + "/8");
      const size_t time = at == std::string::npos ? at : out.find('\n', at);
      if (time != std::string::npos && out.compare(time + 1, 7, "\x1b[2K0:1") == 0) order = landed + 3;
    }
    return order != 0;
  }));
  // Three orders on from the one shown: the position is the song's, the end the song's end.
  size_t from = session.Out().size();
  const auto jumped = Clock::now();
  session.Type("\x1b[C\x1b[C\x1b[C");
  const std::string shown = "order   " + std::to_string(order) + "/8";
  ASSERT_TRUE(session.ReadUntilText(shown, from));
  from = session.Out().find(shown, from);
  const double start = order * 2.56;
  double position = 0;
  ASSERT_TRUE(session.ReadUntil(
      [&](const std::string& out) {
        const size_t at = out.find(" / 0:20.");
        if (at == std::string::npos || at < 6) return false;
        position = std::stoi(out.substr(at - 6, 1)) * 60 + std::stod(out.substr(at - 4, 4));
        return true;
      },
      from));
  EXPECT_GE(position, start - 0.1);  // shown in tenths, cut
  EXPECT_LT(position, start + 0.6);
  // Play ends at the song's end, not 20 s after the start.
  EXPECT_EQ(session.ExitCode(), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - jumped).count();
  EXPECT_GT(seconds, 20.48 - start - 0.8);
  EXPECT_LT(seconds, 20.48 - start + 6);
}

// The message view and the stereo separation answer their keys; the next file's block takes the
// place of the last one's, with the view chosen kept.
TEST(PlayTerminal, KeysForTheMessageAndTheMixAndTheNextFileInPlace) {
  test_support::ScratchFolder folder;
  const std::string first = WriteSong(folder);
  const std::string second = (folder / "second.mod").string();
  std::filesystem::copy_file(first, second);
  LiveSession session(std::vector<std::string>{first, second}, 80, 24);
  ASSERT_TRUE(session.ReadUntilText("space pause"));
  size_t from = session.Out().size();
  session.Type("m**/*");
  ASSERT_TRUE(session.ReadUntilText("stereo 150%", from));
  ASSERT_TRUE(session.ReadUntilText("no message", from));  // the samples have no names
  from = session.Out().size();
  session.Type("n");
  ASSERT_TRUE(session.ReadUntilText("second.mod", from));
  ASSERT_TRUE(session.ReadUntilText("space pause", session.Out().find("second.mod", from)));
  EXPECT_EQ(session.RowsWith("song.mod"), 0);
  EXPECT_EQ(session.RowsWith("second.mod"), 1);
  EXPECT_EQ(session.RowsWith("pattern "), 1);
  EXPECT_EQ(session.RowsWith("space pause"), 1);
  EXPECT_EQ(session.RowsWith("no message"), 1);
  EXPECT_EQ(session.RowsWith("stereo 150%"), 1);
  session.Type("q");
  EXPECT_EQ(session.ExitCode(), 0);
}

// A render on a terminal says nothing while it takes under 2 s; a longer one shows one line,
// rewritten in place, with its speed; Ctrl-C stops it with the file as far as it got.
TEST(PlayTerminal, LongRendersShowTheirProgressInPlace) {
  test_support::ScratchFolder folder;
  const std::string song = WriteSong(folder);
  {
    LiveSession quick({"-o", "-", song}, 100, 30, Streams::kOutputNowhere);
    EXPECT_EQ(quick.ExitCode(), 0);
    EXPECT_EQ(quick.Out(), "");
  }
  LiveSession render({"--loops", "0", "--seconds", "86400", "-o", "-", song}, 100, 30,
                     Streams::kOutputNowhere);
  ASSERT_TRUE(render.ReadUntilText("times real time"));
  const size_t first = render.Out().find("times real time");
  ASSERT_TRUE(render.ReadUntilText("times real time", first + 1));
  EXPECT_EQ(render.RowsWith("times real time"), 1) << render.Out();
  EXPECT_NE(render.Row(0, 100).find("of 86400 s"), std::string::npos) << render.Row(0, 100);
  render.Type("\x03");
  EXPECT_EQ(render.ExitCode(), 130);
}

}  // namespace
}  // namespace zorvan
