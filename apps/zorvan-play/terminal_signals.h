#pragma once

#include <signal.h>

namespace zorvan::play {

class RawTerminal;

// What happened to the terminal since the last look.
struct TerminalEvents {
  bool resized = false;    // SIGWINCH: the size changed
  bool continued = false;  // the program was stopped (Ctrl-Z) and goes on (fg): draw it all again
};

// Ctrl-Z, fg and resizes for the live display. SIGTSTP, SIGCONT and SIGWINCH are held back from
// the moment this is built (before the sound thread starts, so that thread inherits the block)
// and picked up between steps of playback: a stop then gives the terminal back before the program
// stops and takes it again when it continues.
class TerminalSignals {
 public:
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Answers the signals that came: a stop releases `terminal`, stops the program as the shell
  // asked, and takes the terminal again once it continues.
  TerminalEvents Poll(RawTerminal& terminal);

 private:
  void StopHere();

  sigset_t set_{};
  sigset_t before_{};
};

}  // namespace zorvan::play
