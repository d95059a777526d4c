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

std::optional<Key> RawTerminal::ReadKey() {
  if (!active_) return std::nullopt;
  unsigned char byte = 0;
  if (read(STDIN_FILENO, &byte, 1) != 1) return std::nullopt;
  switch (byte) {
    case ' ': return Key::kPause;
    case 'n': return Key::kNextFile;
    case 'p': return Key::kPreviousFile;
    case 'q': return Key::kQuit;
    case '+': case '=': return Key::kLouder;
    case '-': return Key::kSofter;
    case 0x1B: {
      // Arrow keys come as ESC [ C (right) and ESC [ D (left).
      unsigned char sequence[2] = {};
      if (read(STDIN_FILENO, sequence, 2) != 2 || sequence[0] != '[') return std::nullopt;
      if (sequence[1] == 'C') return Key::kNextOrder;
      if (sequence[1] == 'D') return Key::kPreviousOrder;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace zorvan::play
