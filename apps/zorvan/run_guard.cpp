#include "run_guard.h"

#include <utility>

namespace zorvan::app {

namespace {

constexpr machine::TimeNs kEveryNs = 10 * machine::kNsPerMs;

}  // namespace

RunGuard::RunGuard(machine::Machine& machine, frontend::StopSignals& signals,
                   std::function<bool()> recordingFailed)
    : signals_(signals), recordingFailed_(std::move(recordingFailed)), nextNs_(machine.Now() + kEveryNs) {}

void RunGuard::AdvanceTo(machine::TimeNs now) {
  if (now < nextNs_) return;
  nextNs_ = now - now % kEveryNs + kEveryNs;
  Check();
}

void RunGuard::Check() {
  const bool signalled = signals_.Poll();
  if (!signalled && !recordingFailed_()) return;
  ended_ = true;
  throw machine::ProgramExit{signalled ? signals_.ExitCode() : 1};
}

}  // namespace zorvan::app
