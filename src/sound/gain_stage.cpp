#include "sound/gain_stage.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

namespace {

// To the nearest whole number, halves to even, as nearbyint rounds in the default mode: adding
// and taking away 1.5 × 2^52 leaves no fraction bits for |value| < 2^51, and unlike the library
// call the loop around it vectorises.
inline double RoundToNearest(double value) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 × 2^52
  return (value + kShift) - kShift;
}

// Each level times the gain, rounded and clipped to 16 bits; returns how many were clipped. The
// gain is at most 100 and the levels 32-bit: the products stay far below 2^51.
uint32_t ScaleToInt16(const int32_t* levels, int16_t* out, size_t count, double factor) {
  uint32_t clipped = 0;
  for (size_t i = 0; i < count; ++i) {
    const double value = RoundToNearest(levels[i] * factor);
    clipped += (value > 32767.0) + (value < -32768.0);
    out[i] = static_cast<int16_t>(static_cast<int32_t>(std::min(std::max(value, -32768.0), 32767.0)));
  }
  return clipped;
}

#if defined(__x86_64__) || defined(__i386__)
// The same, sixteen levels a step. After the shift's addition the rounded product is the low
// 32 bits of the double, in two's complement, once the product is held within ±2^16 (which
// clips it the same); the pack to 16 bits saturates, which is the clipping.
[[gnu::target("avx2")]] inline __m256 ScaleFour(__m128i four, __m256d factor) {
  const __m256d product = _mm256_mul_pd(_mm256_cvtepi32_pd(four), factor);
  const __m256d held = _mm256_min_pd(_mm256_max_pd(product, _mm256_set1_pd(-65536.0)), _mm256_set1_pd(65536.0));
  return _mm256_castpd_ps(_mm256_add_pd(held, _mm256_set1_pd(6755399441055744.0)));  // 1.5 × 2^52
}

[[gnu::target("avx2")]] inline __m256i ScaleEight(const int32_t* levels, __m256d factor) {
  const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels));
  // The low halves of the eight doubles: 0 1 4 5 | 2 3 6 7 after the shuffle, in order after the
  // permute.
  const __m256 halves = _mm256_shuffle_ps(ScaleFour(_mm256_castsi256_si128(eight), factor),
                                          ScaleFour(_mm256_extracti128_si256(eight, 1), factor), 0x88);
  return _mm256_permute4x64_epi64(_mm256_castps_si256(halves), 0xD8);
}

[[gnu::target("avx2")]] uint32_t ScaleToInt16Avx2(const int32_t* levels, int16_t* out, size_t count,
                                                  double factor) {
  const __m256d factors = _mm256_set1_pd(factor);
  const __m256i highest = _mm256_set1_epi32(32767);
  const __m256i lowest = _mm256_set1_epi32(-32768);
  __m256i clips = _mm256_setzero_si256();  // minus the count in each lane
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i first = ScaleEight(levels + i, factors);
    const __m256i second = ScaleEight(levels + i + 8, factors);
    clips = _mm256_add_epi32(clips, _mm256_add_epi32(_mm256_cmpgt_epi32(first, highest),
                                                     _mm256_cmpgt_epi32(lowest, first)));
    clips = _mm256_add_epi32(clips, _mm256_add_epi32(_mm256_cmpgt_epi32(second, highest),
                                                     _mm256_cmpgt_epi32(lowest, second)));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), clips);
  uint32_t clipped = 0;
  for (const int32_t lane : lanes) clipped -= static_cast<uint32_t>(lane);
  return clipped + ScaleToInt16(levels + i, out + i, count - i, factor);
}
#endif

uint32_t ScaleToInt16OnThisProcessor(const int32_t* levels, int16_t* out, size_t count, double factor) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return ScaleToInt16Avx2(levels, out, count, factor);
#endif
  return ScaleToInt16(levels, out, count, factor);
}

}  // namespace

void GainStage::Scale(std::span<const int32_t> wide, double rateHz, AudioSink& sink) {
  out_.clear();
  if (SameRate(rateHz, outputHz_)) {
    Finish(sink);
    out_.resize(wide.size());
    clipped_ += ScaleToInt16OnThisProcessor(wide.data(), out_.data(), wide.size(), factor_);
  } else {
    if (!OpenResampler(rateHz, sink)) return;
    // The resamplers' floats have full scale ±1.
    const double toFloat = factor_ / 32768;
    if (fir_.IsOpen()) {
      fir_.Process(wide, toFloat, out_);
    } else {
      scaled_.resize(wide.size());
      for (size_t i = 0; i < wide.size(); ++i) scaled_[i] = static_cast<float>(wide[i] * toFloat);
      if (!resampler_.Process(scaled_, out_)) return;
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
