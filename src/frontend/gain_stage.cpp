#include "frontend/gain_stage.h"

#include <algorithm>
#include <cmath>

#include "machine/gf1/gf1_card.h"

namespace zorvan::frontend {

// On the automatic volume scale songs of up to 8 channels come out about twice as loud as other
// players and the loudest of them clip; from 8 to 16 channels the card's scale closes that gap,
// by about 6 dB per doubling. Above 16 channels the card's own level stays: nothing louder.
double DefaultGainDb(int channels) {
  return std::clamp(6 * std::log2(std::max(channels, 1) / 16.0), -6.0, 0.0);
}

GainStage::GainStage(Settings settings, double outputHz)
    : cardClip_(settings.cardClip), factor_(std::pow(10.0, settings.gainDb / 20)), outputHz_(outputHz) {}

void GainStage::Drain(machine::Gf1Card& card, AudioSink& sink) {
  AudioSink* const sinks[] = {&sink};
  if (cardClip_) {
    DrainCard(card, out_, sinks);
    return;
  }
  for (;;) {
    wide_.clear();
    const double rateHz = card.TakeWideFrames(wide_);
    if (rateHz == 0) return;
    Scale(wide_, rateHz, sink);
  }
}

void GainStage::Scale(std::span<const int32_t> wide, double rateHz, AudioSink& sink) {
  out_.clear();
  if (SameRate(rateHz, outputHz_)) {
    Finish(sink);
    for (const int32_t level : wide) {
      const double value = std::nearbyint(level * factor_);
      if (value > 32767 || value < -32768) ++clipped_;
      out_.push_back(static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)));
    }
  } else {
    if (!resampler_.IsOpen() || resampler_.InputHz() != rateHz) {
      Finish(sink);
      if (!resampler_.Open(rateHz, outputHz_, StereoResampler::Input::kFloat)) return;
    }
    // The resampler's floats have full scale ±1.
    const double toFloat = factor_ / 32768;
    scaled_.clear();
    for (const int32_t level : wide) scaled_.push_back(static_cast<float>(level * toFloat));
    if (!resampler_.Process(scaled_, out_)) return;
  }
  sink.Write(out_, outputHz_);
}

void GainStage::Finish(AudioSink& sink) {
  if (!resampler_.IsOpen()) return;
  std::vector<int16_t> tail;
  resampler_.Finish(tail);
  sink.Write(tail, outputHz_);
}

}  // namespace zorvan::frontend
