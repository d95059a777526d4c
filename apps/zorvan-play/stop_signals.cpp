/*
 * Blocks the two stop signals and collects them by polling.
 */
#include "stop_signals.h"

#include <pthread.h>

#include <ctime>

namespace zorvan::play {

StopSignals::StopSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

bool StopSignals::Poll() {
  if (received_ != 0) return true;
  // A zero timeout makes sigtimedwait return at once when no signal is pending.
  const timespec now{};
  const int signal = sigtimedwait(&set_, nullptr, &now);
  if (signal > 0) received_ = signal;
  return received_ != 0;
}

}  // namespace zorvan::play
