#include "hosts/stop_signals.h"

#include <pthread.h>

#include <ctime>

namespace zorvan::frontend {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM};

}  // namespace

StopSignals::StopSignals() {
  sigemptyset(&set_);
  for (const int signal : kStopSignals) sigaddset(&set_, signal);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

bool StopSignals::Poll() {
  if (received_ != 0) return true;
  const timespec now{};
  const int signal = sigtimedwait(&set_, nullptr, &now);
  if (signal > 0) received_ = signal;
  return received_ != 0;
}

void StopSignals::Release() { pthread_sigmask(SIG_UNBLOCK, &set_, nullptr); }

bool StopSignals::IsSignalExitCode(int code) {
  for (const int signal : kStopSignals)
    if (code == 128 + signal) return true;
  return false;
}

}  // namespace zorvan::frontend
