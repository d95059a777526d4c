#include "terminal.h"

#include <unistd.h>

#include <cstdio>

namespace zorvan::play {

RawTerminal::RawTerminal() {
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  if (active_) std::fputs("\x1b[?25l", stderr);  // cursor off while the display redraws
}

RawTerminal::~RawTerminal() {
  if (!active_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  std::fputs("\x1b[?25h", stderr);
}

std::optional<KeyPress> RawTerminal::ReadKey() {
  if (!active_) return std::nullopt;
  unsigned char byte = 0;
  if (read(STDIN_FILENO, &byte, 1) != 1) return std::nullopt;
  switch (byte) {
    case ' ': return KeyPress{Key::kPause};
    case 'n': return KeyPress{Key::kNextFile};
    case 'p': return KeyPress{Key::kPreviousFile};
    case 'q': return KeyPress{Key::kQuit};
    case '+': case '=': return KeyPress{Key::kLouder};
    case '-': return KeyPress{Key::kSofter};
    case 'i': return KeyPress{Key::kToggleNames};
    case '0': return KeyPress{Key::kMuteChannel, 9};
    case 0x1B: {
      // Arrow keys come as ESC [ C (right) and ESC [ D (left).
      unsigned char sequence[2] = {};
      if (read(STDIN_FILENO, sequence, 2) != 2 || sequence[0] != '[') return std::nullopt;
      if (sequence[1] == 'C') return KeyPress{Key::kNextOrder};
      if (sequence[1] == 'D') return KeyPress{Key::kPreviousOrder};
      return std::nullopt;
    }
    default:
      if (byte >= '1' && byte <= '9') return KeyPress{Key::kMuteChannel, byte - '1'};
      return std::nullopt;
  }
}

}  // namespace zorvan::play
