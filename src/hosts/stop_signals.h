#pragma once

#include <signal.h>

namespace zorvan::frontend {

// The signals that would end the program at once (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGUSR1, SIGUSR2, SIGALRM) held back from the moment this is built (in main, before any thread
// starts, so every thread inherits the block), and picked up where the program can stop cleanly:
// Poll is called between steps of playback or of the show. While they are held, no signal kills
// a recording half-way: its file is closed with a valid header, or removed. A write past the
// file-size limit (SIGXFSZ) is ignored instead, so that it fails as a write to a full disk does,
// and a write to a closed pipe fails too before its SIGPIPE is picked up.
class StopSignals {
 public:
  // The block stays until Release: a second signal must not kill the program while it closes its
  // files.
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // True once one of the signals has arrived; it stays true.
  bool Poll();
  // Lets the signals through again in the calling thread, once nothing is left to finish: one
  // that arrived meanwhile ends the program at once.
  void Release();
  // 128 + the signal's number (130 for SIGINT, 143 for SIGTERM), 0 when none came.
  int ExitCode() const { return received_ != 0 ? 128 + received_ : 0; }
  // Whether `code` is the exit code of one of these signals.
  static bool IsSignalExitCode(int code);

 private:
  sigset_t set_{};
  int received_ = 0;
};

}  // namespace zorvan::frontend
