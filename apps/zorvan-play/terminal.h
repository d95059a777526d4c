#pragma once

#include <termios.h>

#include <optional>

namespace zorvan::play {

// Keys the live player answers.
enum class Key { kPause, kPreviousOrder, kNextOrder, kNextFile, kPreviousFile, kQuit, kLouder, kSofter };

// The terminal in raw mode while this lives: keys arrive one by one without echo; Ctrl-C still
// raises SIGINT. The settings found are put back on every way out, the cursor shown again.
class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool Active() const { return active_; }
  // The next key typed, if any; never waits.
  std::optional<Key> ReadKey();

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace zorvan::play
