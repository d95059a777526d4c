#include "frontend/gain_stage.h"

#include <algorithm>
#include <cmath>

#include "machine/gf1/gf1_card.h"
#include "machine/avx2_clones.h"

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

namespace {

// To the nearest whole number, halves to even, as nearbyint rounds in the default mode: adding
// and taking away 1.5 × 2^52 leaves no fraction bits for |value| < 2^51, and unlike the library
// call the loop around it vectorises.
inline double RoundToNearest(double value) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 × 2^52
  return (value + kShift) - kShift;
}

// Each level times the gain, rounded and clipped to 16 bits; returns how many were clipped. The
// gain is at most 100 and the levels 32-bit: the products stay far below 2^51. The AVX2 clone
// handles four levels a step and is chosen at load time where the processor has it.
ZORVAN_AVX2_CLONES uint32_t ScaleToInt16(const int32_t* levels, int16_t* out,
                                                                 size_t count, double factor) {
  // The gain is positive, so the scaled extremes bound every sample: usually nothing can clip
  // and the loop needs no clipping at all.
  int32_t lowest = 0;
  int32_t highest = 0;
  for (size_t i = 0; i < count; ++i) {
    lowest = std::min(lowest, levels[i]);
    highest = std::max(highest, levels[i]);
  }
  if (RoundToNearest(highest * factor) <= 32767.0 && RoundToNearest(lowest * factor) >= -32768.0) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(RoundToNearest(levels[i] * factor));
    return 0;
  }
  uint32_t clipped = 0;
  for (size_t i = 0; i < count; ++i) {
    const double value = RoundToNearest(levels[i] * factor);
    clipped += (value > 32767.0) + (value < -32768.0);
    out[i] = static_cast<int16_t>(static_cast<int32_t>(std::min(std::max(value, -32768.0), 32767.0)));
  }
  return clipped;
}

}  // namespace

void GainStage::Scale(std::span<const int32_t> wide, double rateHz, AudioSink& sink) {
  out_.clear();
  if (SameRate(rateHz, outputHz_)) {
    Finish(sink);
    out_.resize(wide.size());
    clipped_ += ScaleToInt16(wide.data(), out_.data(), wide.size(), factor_);
  } else {
    if (!OpenResampler(rateHz, sink)) return;
    // The resamplers' floats have full scale ±1.
    const double toFloat = factor_ / 32768;
    scaled_.resize(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) scaled_[i] = static_cast<float>(wide[i] * toFloat);
    if (fir_.IsOpen()) {
      fir_.Process(scaled_, out_);
    } else if (!resampler_.Process(scaled_, out_)) {
      return;
    }
  }
  sink.Write(out_, outputHz_);
}

bool GainStage::OpenResampler(double rateHz, AudioSink& sink) {
  if ((fir_.IsOpen() && fir_.InputHz() == rateHz) || (resampler_.IsOpen() && resampler_.InputHz() == rateHz)) {
    return true;
  }
  Finish(sink);
  return fir_.Open(rateHz, outputHz_) || resampler_.Open(rateHz, outputHz_, StereoResampler::Input::kFloat);
}

void GainStage::Finish(AudioSink& sink) {
  std::vector<int16_t> tail;
  fir_.Finish(tail);
  if (resampler_.IsOpen()) resampler_.Finish(tail);
  if (!tail.empty()) sink.Write(tail, outputHz_);
}

}  // namespace zorvan::frontend
