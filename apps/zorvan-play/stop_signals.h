#pragma once

#include <signal.h>

namespace zorvan::play {

// SIGINT and SIGTERM held back from the moment this is built (in main, before any thread starts,
// so every thread inherits the block), and picked up where the program can stop cleanly: Poll is
// called between steps of playback. While they are held, Ctrl-C never kills a render half-way.
class StopSignals {
 public:
  // The block stays to the end of the program: a second signal must not kill it while it closes
  // its files.
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // True once either signal has arrived; it stays true.
  bool Poll();
  // 128 + the signal's number (130 for SIGINT, 143 for SIGTERM), 0 when none came.
  int ExitCode() const { return received_ != 0 ? 128 + received_ : 0; }

 private:
  sigset_t set_{};
  int received_ = 0;
};

}  // namespace zorvan::play
