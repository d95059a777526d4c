#include "web/page_audio.h"

#include <cmath>

#include "machine/gf1/gf1_card.h"

namespace zorvan::web {

void PageAudio::Drain(machine::Gf1Card& card, double outputHz, std::vector<float>& out) {
  for (;;) {
    scratch_.clear();
    const double inputHz = card.TakeFrames(scratch_);
    if (inputHz == 0) return;
    Resample(scratch_, inputHz, outputHz, out);
  }
}

void PageAudio::Resample(std::span<const int16_t> frames, double inputHz, double outputHz,
                         std::vector<float>& out) {
  const size_t count = frames.size() / 2;
  if (count == 0 || !(inputHz > 0) || !(outputHz > 0)) return;
  constexpr float kScale = 1.0f / 32768.0f;
  // Input frame i of [previous_, frames...]: i = 0 is the previous call's last frame.
  const auto sample = [&](size_t i, int channel) {
    return i == 0 ? previous_[channel] : static_cast<float>(frames[2 * (i - 1) + channel]) * kScale;
  };
  const double step = inputHz / outputHz;
  for (;;) {
    const auto i = static_cast<size_t>(position_);
    if (i >= count) break;
    const auto fraction = static_cast<float>(position_ - static_cast<double>(i));
    for (int channel = 0; channel < 2; ++channel) {
      const float from = sample(i, channel);
      out.push_back(from + (sample(i + 1, channel) - from) * fraction);
    }
    position_ += step;
  }
  position_ -= static_cast<double>(count);
  previous_[0] = sample(count, 0);
  previous_[1] = sample(count, 1);
}

}  // namespace zorvan::web
