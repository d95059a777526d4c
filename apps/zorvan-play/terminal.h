#pragma once

#include <termios.h>

#include <optional>

namespace zorvan::play {

// Keys the live player answers.
enum class Key {
  kPause, kPreviousOrder, kNextOrder, kNextFile, kPreviousFile, kQuit, kLouder, kSofter,
  kMuteChannel,  // digits 1-9 and 0: channels 1 to 10
  kToggleNames,
};

struct KeyPress {
  Key key;
  int channel = 0;  // 0-based, for kMuteChannel
  friend bool operator==(const KeyPress& press, Key key) { return press.key == key; }
};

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
  std::optional<KeyPress> ReadKey();

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace zorvan::play
