#include "sound/gain_stage.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "machine/avx2_clones.h"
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

GainStage::~GainStage() {
  if (card_ != nullptr) card_->SetWindowConsumer(nullptr);
}

void GainStage::Drain(machine::Gf1Card& card, AudioSink& sink) {
  AudioSink* const sinks[] = {&sink};
  if (cardClip_) {
    DrainCard(card, out_, sinks);
    return;
  }
  if (card_ != &card) {
    // What the card holds already comes out first; every window after it comes here.
    if (card_ != nullptr) card_->SetWindowConsumer(nullptr);
    for (;;) {
      wide_.clear();
      const double rateHz = card.TakeWideFrames(wide_);
      if (rateHz == 0) break;
      Scale(wide_, rateHz);
    }
    card.SetWindowConsumer(this);
    card_ = &card;
  }
  card.FinishWindow();
  if (!out_.empty()) sink.Write(out_, outputHz_);
  out_.clear();
}

namespace {

// To the nearest whole number, halves to even, as nearbyint rounds in the default mode: adding
// and taking away 1.5 × 2^52 leaves no fraction bits for |value| < 2^51, and unlike the library
// call the loop around it vectorises.
inline double RoundToNearest(double value) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 × 2^52
  return (value + kShift) - kShift;
}

// A level times the gain, rounded and clipped to 16 bits, a clip counted in `clipped`. The gain
// is at most 100 and the levels 32-bit: the products stay far below 2^51.
inline int16_t ScaleLevel(int32_t level, double factor, uint32_t& clipped) {
  const double value = RoundToNearest(level * factor);
  clipped += (value > 32767.0) + (value < -32768.0);
  return static_cast<int16_t>(static_cast<int32_t>(std::min(std::max(value, -32768.0), 32767.0)));
}

// Each level so; returns how many were clipped.
uint32_t ScaleToInt16(const int32_t* levels, int16_t* out, size_t count, double factor) {
  uint32_t clipped = 0;
  for (size_t i = 0; i < count; ++i) out[i] = ScaleLevel(levels[i], factor, clipped);
  return clipped;
}

// The same from the card's mix in one pass: frames from..end of the window with their held
// level, at 16-bit scale, times the gain, rounded and clipped, and the mix cleared behind.
uint32_t MixToInt16(int64_t* mix, int from, int end, int64_t left, int64_t right, double factor,
                    int16_t* out) {
  uint32_t clipped = 0;
  for (int i = from; i < end; ++i) {
    out[2 * i] = ScaleLevel(machine::gf1::OutputLevel(mix[2 * i] + left), factor, clipped);
    out[2 * i + 1] = ScaleLevel(machine::gf1::OutputLevel(mix[2 * i + 1] + right), factor, clipped);
    mix[2 * i] = 0;
    mix[2 * i + 1] = 0;
  }
  return clipped;
}

#if defined(__x86_64__) || defined(__i386__)
// The same, sixteen levels a step. After the shift's addition the rounded product is the low
// 32 bits of the double, in two's complement, once the product is held within ±2^16 (which
// clips it the same); the pack to 16 bits saturates, which is the clipping.
[[gnu::target("avx2")]] inline __m256 ScaleFour(__m128i four, __m256d factor) {
  const __m256d product = _mm256_mul_pd(_mm256_cvtepi32_pd(four), factor);
  const __m256d held =
      _mm256_min_pd(_mm256_max_pd(product, _mm256_set1_pd(-65536.0)), _mm256_set1_pd(65536.0));
  return _mm256_castpd_ps(_mm256_add_pd(held, _mm256_set1_pd(6755399441055744.0)));  // 1.5 × 2^52
}

[[gnu::target("avx2")]] inline __m256i ScaleEight(__m256i eight, __m256d factor) {
  // The low halves of the eight doubles: 0 1 4 5 | 2 3 6 7 after the shuffle, in order after the
  // permute.
  const __m256 halves = _mm256_shuffle_ps(ScaleFour(_mm256_castsi256_si128(eight), factor),
                                          ScaleFour(_mm256_extracti128_si256(eight, 1), factor), 0x88);
  return _mm256_permute4x64_epi64(_mm256_castps_si256(halves), 0xD8);
}

[[gnu::target("avx2")]] inline uint32_t SumOfClips(__m256i clips) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), clips);
  uint32_t clipped = 0;
  for (const int32_t lane : lanes) clipped -= static_cast<uint32_t>(lane);
  return clipped;
}

[[gnu::target("avx2")]] uint32_t ScaleToInt16Avx2(const int32_t* levels, int16_t* out, size_t count,
                                                  double factor) {
  const __m256d factors = _mm256_set1_pd(factor);
  const __m256i highest = _mm256_set1_epi32(32767);
  const __m256i lowest = _mm256_set1_epi32(-32768);
  __m256i clips = _mm256_setzero_si256();  // minus the count in each lane
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i* const at = reinterpret_cast<const __m256i*>(levels + i);
    const __m256i first = ScaleEight(_mm256_loadu_si256(at), factors);
    const __m256i second = ScaleEight(_mm256_loadu_si256(at + 1), factors);
    clips = _mm256_add_epi32(
        clips, _mm256_add_epi32(_mm256_cmpgt_epi32(first, highest), _mm256_cmpgt_epi32(lowest, first)));
    clips = _mm256_add_epi32(
        clips, _mm256_add_epi32(_mm256_cmpgt_epi32(second, highest), _mm256_cmpgt_epi32(lowest, second)));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  return SumOfClips(clips) + ScaleToInt16(levels + i, out + i, count - i, factor);
}

// Four frames of the mix with the held level in each 64-bit lane, at 16-bit scale: the low 32
// bits of each lane, in order.
[[gnu::target("avx2")]] inline __m256i LevelsOfFourFrames(const int64_t* mix, __m256i held) {
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256i* const at = reinterpret_cast<const __m256i*>(mix);
  constexpr int kShift = machine::gf1::kGainShift;
  const __m256i low = _mm256_srli_epi64(_mm256_add_epi64(_mm256_loadu_si256(at), held), kShift);
  const __m256i high = _mm256_srli_epi64(_mm256_add_epi64(_mm256_loadu_si256(at + 1), held), kShift);
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(low, pick), _mm256_permutevar8x32_epi32(high, pick),
                            0xF0);
}

// Eight levels times the gain, rounded to the nearest (halves to even, the processor's rounding
// as in RoundToNearest). Each level is first held within ±bound, past which its product clips
// either way; the products then stay far inside 32 bits, where the conversion is exact.
[[gnu::target("avx2")]] inline __m256i ScaleEightHeld(__m256i levels, __m256i bound, __m256d factor) {
  const __m256i least = _mm256_sub_epi32(_mm256_setzero_si256(), bound);
  const __m256i held = _mm256_min_epi32(_mm256_max_epi32(levels, least), bound);
  const __m256d first = _mm256_cvtepi32_pd(_mm256_castsi256_si128(held));
  const __m256d second = _mm256_cvtepi32_pd(_mm256_extracti128_si256(held, 1));
  const __m128i low = _mm256_cvtpd_epi32(_mm256_mul_pd(first, factor));
  const __m128i high = _mm256_cvtpd_epi32(_mm256_mul_pd(second, factor));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

[[gnu::target("avx2")]] uint32_t MixToInt16Avx2(int64_t* mix, int from, int end, int64_t left, int64_t right,
                                                double factor, int16_t* out) {
  const __m256d factors = _mm256_set1_pd(factor);
  // The least level whose product is at least 32769: a level held there still clips, and is
  // counted, on either side. One more for the division's rounding.
  const double least = std::min(std::ceil(32769.0 / factor) + 1, 2147483647.0);
  const __m256i bound = _mm256_set1_epi32(static_cast<int32_t>(least));
  const __m256i held = _mm256_setr_epi64x(left, right, left, right);
  const __m256i highest = _mm256_set1_epi32(32767);
  const __m256i lowest = _mm256_set1_epi32(-32768);
  __m256i clips = _mm256_setzero_si256();  // minus the count in each lane
  int i = from;
  for (; i + 8 <= end; i += 8) {
    const __m256i first = ScaleEightHeld(LevelsOfFourFrames(mix + 2 * i, held), bound, factors);
    const __m256i second = ScaleEightHeld(LevelsOfFourFrames(mix + 2 * i + 8, held), bound, factors);
    clips = _mm256_add_epi32(
        clips, _mm256_add_epi32(_mm256_cmpgt_epi32(first, highest), _mm256_cmpgt_epi32(lowest, first)));
    clips = _mm256_add_epi32(
        clips, _mm256_add_epi32(_mm256_cmpgt_epi32(second, highest), _mm256_cmpgt_epi32(lowest, second)));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), packed);
    for (int part = 0; part < 4; ++part) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(mix + 2 * i + 4 * part), _mm256_setzero_si256());
    }
  }
  return SumOfClips(clips) + MixToInt16(mix, i, end, left, right, factor, out);
}
#endif

uint32_t ScaleToInt16OnThisProcessor(const int32_t* levels, int16_t* out, size_t count, double factor) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return ScaleToInt16Avx2(levels, out, count, factor);
#endif
  return ScaleToInt16(levels, out, count, factor);
}

uint32_t MixToInt16OnThisProcessor(int64_t* mix, int from, int end, int64_t left, int64_t right,
                                   double factor, int16_t* out) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return MixToInt16Avx2(mix, from, end, left, right, factor, out);
#endif
  return MixToInt16(mix, from, end, left, right, factor, out);
}

// Interleaved levels of the mix with their held level, times `scale` (in doubles) to floats, the
// left ones at left[0], left[kStride], …, the right ones likewise; the mix is cleared behind.
template <int kStride>
[[gnu::always_inline]] inline void MixToFloats(int64_t* mix,
                                               std::span<const machine::gf1::HeldStretch> stretches,
                                               double scale, float* left, float* right) {
  int from = 0;
  for (const machine::gf1::HeldStretch stretch : stretches) {
    for (int i = from; i < stretch.end; ++i) {
      left[kStride * i] = static_cast<float>(machine::gf1::OutputLevel(mix[2 * i] + stretch.left) * scale);
      right[kStride * i] =
          static_cast<float>(machine::gf1::OutputLevel(mix[2 * i + 1] + stretch.right) * scale);
      mix[2 * i] = 0;
      mix[2 * i + 1] = 0;
    }
    from = stretch.end;
  }
}

// So into the two channels the filter made for the card's rate takes, as its Process takes
// 32-bit levels. The AVX2 clone is chosen at load time where the processor has it.
ZORVAN_AVX2_CLONES void SplitMix(int64_t* mix, std::span<const machine::gf1::HeldStretch> stretches,
                                 double scale, float* left, float* right) {
  MixToFloats<1>(mix, stretches, scale, left, right);
}

// So interleaved, as libsoxr takes its floats. Compiled once, plain: with an AVX2 clone, quick
// itself, libsoxr read the floats so much slower that a 600 s render at 48000 Hz took 12% longer
// on an AMD EPYC.
void InterleaveMix(int64_t* mix, std::span<const machine::gf1::HeldStretch> stretches, double scale,
                   float* out) {
  MixToFloats<2>(mix, stretches, scale, out, out + 1);
}

}  // namespace

// A window becomes what comes next in one pass over the mix: at the sink's rate its samples, for
// the filter made for its rate that filter's two channels, otherwise libsoxr's interleaved floats.
// Each gives the bytes of Scale on the window's 32-bit levels (covered by
// EveryPathGivesThePlainChainsBytes).
void GainStage::TakeWindow(double rateHz, std::span<int64_t> mix,
                           std::span<const machine::gf1::HeldStretch> stretches) {
  if (SameRate(rateHz, outputHz_)) {
    FinishInto(out_);
    const size_t at = out_.size();
    out_.resize(at + mix.size());
    int from = 0;
    for (const machine::gf1::HeldStretch stretch : stretches) {
      clipped_ += MixToInt16OnThisProcessor(mix.data(), from, stretch.end, stretch.left, stretch.right,
                                            factor_, out_.data() + at);
      from = stretch.end;
    }
    return;
  }
  if (!OpenResampler(rateHz)) {  // no resampler takes this rate: the window is lost
    std::fill(mix.begin(), mix.end(), int64_t{0});
    return;
  }
  // The resamplers' floats have full scale ±1.
  const double toFloat = factor_ / 32768;
  if (fir_.IsOpen()) {
    fir_.ProcessFilled(
        mix.size() / 2,
        [&](float* left, float* right) { SplitMix(mix.data(), stretches, toFloat, left, right); }, out_);
    return;
  }
  scaled_.resize(mix.size());
  InterleaveMix(mix.data(), stretches, toFloat, scaled_.data());
  const size_t at = out_.size();
  if (!resampler_.Process(scaled_, out_)) out_.resize(at);  // a failed run gives nothing
}

void GainStage::Scale(std::span<const int32_t> wide, double rateHz) {
  if (SameRate(rateHz, outputHz_)) {
    FinishInto(out_);
    const size_t at = out_.size();
    out_.resize(at + wide.size());
    clipped_ += ScaleToInt16OnThisProcessor(wide.data(), out_.data() + at, wide.size(), factor_);
    return;
  }
  if (!OpenResampler(rateHz)) return;
  // The resamplers' floats have full scale ±1.
  const double toFloat = factor_ / 32768;
  if (fir_.IsOpen()) {
    fir_.Process(wide, toFloat, out_);
  } else {
    scaled_.resize(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) scaled_[i] = static_cast<float>(wide[i] * toFloat);
    const size_t at = out_.size();
    if (!resampler_.Process(scaled_, out_)) out_.resize(at);  // a failed run gives nothing
  }
}

bool GainStage::OpenResampler(double rateHz) {
  if ((fir_.IsOpen() && fir_.InputHz() == rateHz) ||
      (resampler_.IsOpen() && resampler_.InputHz() == rateHz)) {
    return true;
  }
  FinishInto(out_);
  return fir_.Open(rateHz, outputHz_) || resampler_.Open(rateHz, outputHz_, StereoResampler::Input::kFloat);
}

void GainStage::FinishInto(std::vector<int16_t>& out) {
  fir_.Finish(out);
  if (resampler_.IsOpen()) resampler_.Finish(out);
}

void GainStage::Finish(AudioSink& sink) {
  std::vector<int16_t> tail;
  FinishInto(tail);
  if (!tail.empty()) sink.Write(tail, outputHz_);
}

}  // namespace zorvan::frontend
