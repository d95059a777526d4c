#include "hosts/video_recorder.h"

#include <utility>

#include "machine/machine.h"

namespace zorvan::frontend {

VideoRecorder::VideoRecorder(machine::Machine& machine, VideoEncoder& encoder, TextFont font,
                             int framesPerSecond, Progress progress)
    : machine_(machine),
      encoder_(encoder),
      font_(font),
      framesPerSecond_(framesPerSecond > 0 ? framesPerSecond : 70),
      progress_(std::move(progress)),
      startNs_(machine.Now()) {}

// Each time from the frame's number, so the frames never drift off the exact rate.
machine::TimeNs VideoRecorder::TimeOf(int64_t index) const {
  return startNs_ + index * machine::kNsPerSecond / framesPerSecond_;
}

machine::TimeNs VideoRecorder::NextEventNs() const { return TimeOf(nextIndex_); }

void VideoRecorder::AdvanceTo(machine::TimeNs now) {
  if (now < TimeOf(nextIndex_)) return;
  RenderDisplay(machine_, font_, frame_, now);
  // Should the clock have passed several frame times at once, the screen showed this picture at
  // each of them.
  while (TimeOf(nextIndex_) <= now) encoder_.WritePicture(frame_, nextIndex_++);
  if (progress_) progress_(nextIndex_, now);
}

void VideoRecorder::Finish() {
  const machine::TimeNs now = machine_.Now();
  if (nextIndex_ > 0 && TimeOf(nextIndex_ - 1) == now) return;
  RenderDisplay(machine_, font_, frame_, now);
  encoder_.WritePicture(frame_, nextIndex_++);
}

}  // namespace zorvan::frontend
