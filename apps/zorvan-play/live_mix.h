#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/audio_sink.h"

namespace zorvan::play {

// The live volume and stereo separation: each frame's sides moved apart or together about their
// middle by `separation` (0 mono, 1 as the card pans them, 2 twice as wide), then every sample
// times `gain`, clipped to 16 bits.
class LiveMix final : public frontend::AudioSink {
 public:
  explicit LiveMix(frontend::AudioSink& next) : next_(next) {}
  void Write(std::span<const int16_t> frames, double rateHz) override {
    if (gain == 1.0 && separation == 1.0) return next_.Write(frames, rateHz);
    scaled_.resize(frames.size());
    const auto clip = [](double s) {
      return static_cast<int16_t>(std::clamp<long>(std::lround(s), -32768, 32767));
    };
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
      const double middle = (frames[i] + frames[i + 1]) / 2.0;
      const double side = (frames[i] - frames[i + 1]) / 2.0 * separation;
      scaled_[i] = clip((middle + side) * gain);
      scaled_[i + 1] = clip((middle - side) * gain);
    }
    next_.Write(scaled_, rateHz);
  }
  double gain = 1.0;
  double separation = 1.0;

 private:
  frontend::AudioSink& next_;
  std::vector<int16_t> scaled_;
};

}  // namespace zorvan::play
