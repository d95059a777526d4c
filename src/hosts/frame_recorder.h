#pragma once

#include <functional>
#include <string>

#include "hosts/png_writer.h"
#include "machine/clock.h"
#include "machine/device.h"

namespace zorvan::machine {
class Machine;
}

namespace zorvan::frontend {

// Writes what the display shows as DIR/NNNNNN.png every `everyNs` of virtual time, from time 0,
// numbered from 000001, each with its virtual time in seconds in a "virtual-time" text chunk. It
// runs as a scheduled device, so frames are taken at their exact times whatever the program
// does meanwhile. The first frame that cannot be written ends the program (machine::ProgramExit
// with code 1), so a full disk stops the run instead of losing every frame after it.
class FrameRecorder final : public machine::ScheduledDevice {
 public:
  using Renderer = std::function<RgbImage(machine::Machine&)>;

  FrameRecorder(machine::Machine& machine, std::string directory, machine::TimeNs everyNs, Renderer render);

  machine::TimeNs NextEventNs() const override { return nextNs_; }
  void AdvanceTo(machine::TimeNs now) override;

  int FramesWritten() const { return framesWritten_; }
  // The file that could not be written, empty while every write succeeded.
  const std::string& FailedPath() const { return failedPath_; }

 private:
  machine::Machine& machine_;
  std::string directory_;
  machine::TimeNs everyNs_;
  Renderer render_;
  machine::TimeNs nextNs_ = 0;
  int framesWritten_ = 0;
  std::string failedPath_;
};

// The virtual time as the text chunks give it: seconds with six decimals.
std::string VirtualTimeText(machine::TimeNs ns);

}  // namespace zorvan::frontend
