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
  faded_.clear();
  for (size_t i = 0; i < count && seconds_ < end; ++i, seconds_ += step) {
    const double gain = seconds_ < fadeStart ? 1.0 : (end - seconds_) / fadeSeconds_;
    faded_.push_back(static_cast<int16_t>(std::lround(frames[2 * i] * gain)));
    faded_.push_back(static_cast<int16_t>(std::lround(frames[2 * i + 1] * gain)));
  }
  if (faded_.empty()) return;
  for (frontend::AudioSink* sink : next_) sink->Write(faded_, rateHz);
}

}  // namespace zorvan::play
