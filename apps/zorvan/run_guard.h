#pragma once

#include <functional>

#include "hosts/stop_signals.h"
#include "machine/device.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zorvan::app {

// Looks in on the show every 10 ms of virtual time: a stop signal ends the program with
// 128 + its number, a recording that could not be written (a full disk, a file-size limit) with
// exit code 1, at its first failed write rather than at the end of the show.
class RunGuard final : public machine::ScheduledDevice {
 public:
  RunGuard(machine::Machine& machine, frontend::StopSignals& signals, std::function<bool()> recordingFailed);

  machine::TimeNs NextEventNs() const override { return nextNs_; }
  void AdvanceTo(machine::TimeNs now) override;
  // The same look at once, for a host that waits with the clock stopped (a paused window).
  void Check();
  // Whether the guard ended the run (a signal, a failed recording).
  bool EndedTheRun() const { return ended_; }

 private:
  frontend::StopSignals& signals_;
  std::function<bool()> recordingFailed_;
  machine::TimeNs nextNs_;
  bool ended_ = false;
};

}  // namespace zorvan::app
