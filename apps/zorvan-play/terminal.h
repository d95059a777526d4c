#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace zorvan::play {

// Keys the live player answers.
enum class Key {
  kPause,
  kPreviousOrder,
  kNextOrder,
  kNextFile,
  kPreviousFile,
  kQuit,
  kLouder,
  kSofter,
  kWider,
  kNarrower,     // * and /: the stereo separation
  kMuteChannel,  // digits 1-9 and 0: channels 1 to 10
  kToggleNames,
  kScrollUp,
  kScrollDown,  // the arrows up and down: a list longer than the terminal
  kTogglePattern,
  kToggleInstruments,
  kToggleMessage,
  kPageUp,
  kPageDown,     // the previous and next order in every view
  kSeekSeconds,  // [ ] 10 s back and on, { } 60 s
  kToggleLoop,
  kPreviousSubsong,
  kNextSubsong,  // < >
};

struct KeyPress {
  Key key;
  int channel = 0;  // 0-based, for kMuteChannel
  int seconds = 0;  // for kSeekSeconds
  friend bool operator==(const KeyPress& press, Key key) { return press.key == key; }
};

// Columns and rows of the terminal.
struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// The controlling terminal (/dev/tty) in raw mode while this lives: keys arrive one by one
// without echo; Ctrl-C and Ctrl-Z still raise their signals. The display is drawn on it, so it
// shows whatever standard error goes to. The settings found are put back on every way out, the
// cursor shown again.
class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool Active() const { return active_; }
  // The next key typed, if any; never waits longer than an escape sequence takes to arrive.
  std::optional<KeyPress> ReadKey();
  // Draws `text` on the terminal.
  void Write(const std::string& text);
  TerminalSize Size() const;
  // Puts the settings found back and shows the cursor (before the program stops).
  void Release();
  // Raw mode and the hidden cursor (again, after the program continues); false when there is no
  // terminal to take.
  bool Take();

 private:
  int descriptor_ = -1;
  termios saved_{};
  bool active_ = false;
};

}  // namespace zorvan::play
