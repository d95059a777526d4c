#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zorvan::play {
namespace {

// How long the rest of an escape sequence may take to follow its escape byte; a lone escape is
// the Escape key.
constexpr int kSequenceWaitMs = 30;

std::optional<KeyPress> KeyOf(unsigned char byte) {
  switch (byte) {
    case ' ':
      return KeyPress{Key::kPause};
    case 'n':
      return KeyPress{Key::kNextFile};
    case 'p':
      return KeyPress{Key::kPreviousFile};
    case 'q':
      return KeyPress{Key::kQuit};
    case '+':
    case '=':
      return KeyPress{Key::kLouder};
    case '-':
      return KeyPress{Key::kSofter};
    case '*':
      return KeyPress{Key::kWider};
    case '/':
      return KeyPress{Key::kNarrower};
    case 'i':
      return KeyPress{Key::kToggleNames};
    case 'v':
      return KeyPress{Key::kTogglePattern};
    case 's':
      return KeyPress{Key::kToggleInstruments};
    case 'm':
      return KeyPress{Key::kToggleMessage};
    case 'l':
      return KeyPress{Key::kToggleLoop};
    case '<':
    case ',':
      return KeyPress{Key::kPreviousSubsong};
    case '>':
    case '.':
      return KeyPress{Key::kNextSubsong};
    case '[':
      return KeyPress{.key = Key::kSeekSeconds, .seconds = -10};
    case ']':
      return KeyPress{.key = Key::kSeekSeconds, .seconds = 10};
    case '{':
      return KeyPress{.key = Key::kSeekSeconds, .seconds = -60};
    case '}':
      return KeyPress{.key = Key::kSeekSeconds, .seconds = 60};
    case '0':
      return KeyPress{Key::kMuteChannel, 9};
    default:
      if (byte >= '1' && byte <= '9') return KeyPress{Key::kMuteChannel, byte - '1'};
      return std::nullopt;
  }
}

}  // namespace

RawTerminal::RawTerminal() {
  descriptor_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) return;
  if (tcgetattr(descriptor_, &saved_) != 0) {
    ::close(descriptor_);
    descriptor_ = -1;
    return;
  }
  Take();
}

RawTerminal::~RawTerminal() {
  Release();
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool RawTerminal::Take() {
  if (descriptor_ < 0) return false;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active_ = tcsetattr(descriptor_, TCSANOW, &raw) == 0;
  if (active_) Write("\x1b[?25l");  // cursor off while the display redraws
  return active_;
}

void RawTerminal::Release() {
  if (!active_) return;
  Write("\x1b[?25h");
  tcsetattr(descriptor_, TCSADRAIN, &saved_);
  active_ = false;
}

void RawTerminal::Write(const std::string& text) {
  if (!active_) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = ::write(descriptor_, text.data() + done, text.size() - done);
    if (count <= 0) return;  // the terminal has gone: nothing to draw on
    done += static_cast<size_t>(count);
  }
}

TerminalSize RawTerminal::Size() const {
  winsize size{};
  if (descriptor_ < 0 || ioctl(descriptor_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {};
  }
  return {size.ws_col, size.ws_row};
}

std::optional<KeyPress> RawTerminal::ReadKey() {
  if (!active_) return std::nullopt;
  unsigned char byte = 0;
  if (::read(descriptor_, &byte, 1) != 1) return std::nullopt;
  if (byte != 0x1B) return KeyOf(byte);
  // Arrow keys come as ESC [ A..D, Page Up and Page Down as ESC [ 5 ~ and ESC [ 6 ~.
  pollfd ready{descriptor_, POLLIN, 0};
  const auto next = [&](unsigned char& into) {
    return poll(&ready, 1, kSequenceWaitMs) > 0 && ::read(descriptor_, &into, 1) == 1;
  };
  unsigned char sequence[3] = {};
  if (!next(sequence[0])) return KeyPress{Key::kQuit};
  if (sequence[0] != '[' || !next(sequence[1])) return std::nullopt;
  switch (sequence[1]) {
    case 'A':
      return KeyPress{Key::kScrollUp};
    case 'B':
      return KeyPress{Key::kScrollDown};
    case 'C':
      return KeyPress{Key::kNextOrder};
    case 'D':
      return KeyPress{Key::kPreviousOrder};
    case '5':
      return next(sequence[2]) && sequence[2] == '~' ? std::optional(KeyPress{Key::kPageUp}) : std::nullopt;
    case '6':
      return next(sequence[2]) && sequence[2] == '~' ? std::optional(KeyPress{Key::kPageDown}) : std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace zorvan::play
