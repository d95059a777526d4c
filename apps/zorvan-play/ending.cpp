#include "ending.h"

#include <algorithm>
#include <cmath>

namespace zorvan::play {

std::optional<double> PlaySeconds(const PlayOptions& options, const player::SongScan& scan) {
  std::optional<double> seconds = options.seconds;
  if (options.loops > 0) {
    const double passes = scan.SecondsFor(options.loops);
    seconds = seconds ? std::min(*seconds, passes) : passes;
  }
  return seconds;
}

void FadeOut::Write(std::span<const int16_t> frames, double rateHz) {
  const size_t count = frames.size() / 2;
  if (!endSeconds_) {
    seconds_ += static_cast<double>(count) / rateHz;
    for (frontend::AudioSink* sink : next_) sink->Write(frames, rateHz);
    return;
  }
  const double end = *endSeconds_;
  const double fadeStart = end - fadeSeconds_;
  const double step = 1 / rateHz;
  // Frames before the fade pass unchanged (their gain is exactly 1); the time still counts one
  // frame at a time, as it did for the frames before, so the fade and the end fall where they did.
  const double fullUntil = std::min(fadeStart, end);
  size_t full = 0;
  while (full < count && seconds_ < fullUntil) {
    ++full;
    seconds_ += step;
  }
  if (full == count) {
    if (count == 0) return;
    for (frontend::AudioSink* sink : next_) sink->Write(frames, rateHz);
    return;
  }
  faded_.assign(frames.begin(), frames.begin() + static_cast<ptrdiff_t>(2 * full));
  for (size_t i = full; i < count && seconds_ < end; ++i, seconds_ += step) {
    const double gain = seconds_ < fadeStart ? 1.0 : (end - seconds_) / fadeSeconds_;
    faded_.push_back(static_cast<int16_t>(std::lround(frames[2 * i] * gain)));
    faded_.push_back(static_cast<int16_t>(std::lround(frames[2 * i + 1] * gain)));
  }
  if (faded_.empty()) return;
  for (frontend::AudioSink* sink : next_) sink->Write(faded_, rateHz);
}

}  // namespace zorvan::play
