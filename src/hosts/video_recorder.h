#pragma once

#include <functional>

#include "hosts/video_encoder.h"
#include "machine/device.h"
#include "media/display_render.h"
#include "media/psf_font.h"

namespace zorvan::machine {
class Machine;
}

namespace zorvan::frontend {

// Hands what the display shows to a video encoder at every frame of the video's rate, at the
// exact virtual times n / rate seconds from time 0, whatever the program does meanwhile: at 70
// frames a second every VGA refresh, so no flash and no plasma frame is missed.
class VideoRecorder final : public machine::ScheduledDevice {
 public:
  // Called after each picture with the pictures so far and the virtual time.
  using Progress = std::function<void(int64_t pictures, machine::TimeNs now)>;

  VideoRecorder(machine::Machine& machine, VideoEncoder& encoder, TextFont font, int framesPerSecond,
                Progress progress = {});

  machine::TimeNs NextEventNs() const override;
  void AdvanceTo(machine::TimeNs now) override;

  // The program has ended: the screen it left becomes the last picture, unless the last one was
  // taken at this very moment.
  void Finish();

  int64_t Pictures() const { return nextIndex_; }

 private:
  machine::TimeNs TimeOf(int64_t index) const;

  machine::Machine& machine_;
  VideoEncoder& encoder_;
  TextFont font_;
  int framesPerSecond_;
  Progress progress_;
  machine::TimeNs startNs_;
  int64_t nextIndex_ = 0;
  DisplayFrame frame_;
};

}  // namespace zorvan::frontend
