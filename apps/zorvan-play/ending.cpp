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
  if (rateHz != rateHz_) {
    earlierSeconds_ = Seconds();
    frames_ = 0;
    rateHz_ = rateHz;
  }
  const size_t count = frames.size() / 2;
  if (count == 0) return;
  if (!endSeconds_) {
    frames_ += count;
    for (frontend::AudioSink* sink : next_) sink->Write(frames, rateHz);
    return;
  }
  const double end = *endSeconds_;
  const double fadeStart = end - fadeSeconds_;
  // The frames before the fade pass unchanged (their gain is exactly 1); frame times grow with
  // the index, so the first faded one is found by a guess and a step either way.
  const double fullUntil = std::min(fadeStart, end);
  const auto before = [&](size_t i) { return i < count && SecondsAt(i) < fullUntil; };
  size_t full = static_cast<size_t>(std::clamp((fullUntil - Seconds()) * rateHz, 0.0, double(count)));
  while (full > 0 && !before(full - 1)) --full;
  while (before(full)) ++full;
  if (full == count) {
    frames_ += count;
    for (frontend::AudioSink* sink : next_) sink->Write(frames, rateHz);
    return;
  }
  faded_.assign(frames.begin(), frames.begin() + static_cast<ptrdiff_t>(2 * full));
  size_t i = full;
  for (double seconds; i < count && (seconds = SecondsAt(i)) < end; ++i) {
    const double gain = seconds < fadeStart ? 1.0 : (end - seconds) / fadeSeconds_;
    faded_.push_back(static_cast<int16_t>(std::lround(frames[2 * i] * gain)));
    faded_.push_back(static_cast<int16_t>(std::lround(frames[2 * i + 1] * gain)));
  }
  frames_ += i;
  if (faded_.empty()) return;
  for (frontend::AudioSink* sink : next_) sink->Write(faded_, rateHz);
}

}  // namespace zorvan::play
