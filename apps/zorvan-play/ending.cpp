#include "ending.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvan::play {

std::optional<double> PlaySeconds(const PlayOptions& options, const player::SongScan& scan) {
  std::optional<double> seconds = options.seconds;
  if (options.loops > 0) {
    const double passes = scan.SecondsFor(options.loops);
    seconds = seconds ? std::min(*seconds, passes) : passes;
  }
  return seconds;
}

// Inside one binade of the sum every addition rounds to the same grid, so, unless the exact sum
// falls halfway between two grid points, each adds the same rounded amount: a run of them is one
// multiplication, which is exact, and only the additions that cross into the next binade (or a
// halfway one) go one by one.
size_t AddWhileBelow(double& sum, double step, size_t count, double limit) {
  size_t added = 0;
  while (added < count && sum < limit) {
    const double next = sum + step;
    int exponent = 0;
    std::frexp(sum, &exponent);  // sum in [2^(exponent − 1), 2^exponent)
    const double top = std::ldexp(1.0, exponent);
    const double grid = std::ldexp(1.0, exponent - std::numeric_limits<double>::digits);
    const double amount = next - sum;  // exact: the two are within a factor of two
    const bool tie = std::abs(step - amount) == grid / 2;
    size_t run = 0;
    if (sum >= step && !tie) {
      // Additions i = 0, 1, ... of the run start below the limit and end below the binade's top.
      const auto fits = [&](size_t n) {
        return sum + double(n) * amount < top && sum + double(n - 1) * amount < limit;
      };
      run = static_cast<size_t>(std::min((top - sum) / amount, double(count - added)));
      while (run > 0 && !fits(run)) --run;
      run = std::min(run, count - added);
    }
    if (run <= 1) {
      sum = next;
      ++added;
    } else {
      sum += double(run) * amount;
      added += run;
    }
  }
  return added;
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
  const size_t full = AddWhileBelow(seconds_, step, count, std::min(fadeStart, end));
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
