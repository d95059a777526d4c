#include "terminal_signals.h"

#include <pthread.h>

#include <ctime>

#include "terminal.h"

namespace zorvan::play {

TerminalSignals::TerminalSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGTSTP);
  sigaddset(&set_, SIGCONT);
  sigaddset(&set_, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &set_, &before_);
}

TerminalSignals::~TerminalSignals() {
  // Signals that came after the last look are answered as they would have been without us.
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void TerminalSignals::StopHere() {
  // The stop taken from the queue is sent again and let through on this thread alone, where its
  // default action stops the whole program; the call returns once it continues.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_kill(pthread_self(), SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

TerminalEvents TerminalSignals::Poll(RawTerminal& terminal) {
  TerminalEvents events;
  const timespec now{};
  for (int signal; (signal = sigtimedwait(&set_, nullptr, &now)) > 0;) {
    if (signal == SIGWINCH) events.resized = true;
    if (signal == SIGTSTP) {
      terminal.Release();
      StopHere();
    }
    // Whoever ran while we were stopped may have set the terminal their way.
    if (signal == SIGTSTP || signal == SIGCONT) events.continued = terminal.Take();
  }
  return events;
}

}  // namespace zorvan::play
