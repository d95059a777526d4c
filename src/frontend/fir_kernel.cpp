#include "frontend/fir_kernel.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zorvan::frontend {

int64_t BlockFirstInput(const FirBank& bank, int64_t block) {
  return block * kBlockFrames * bank.down / bank.up + bank.firstOffset;
}

namespace {

const float* BlockCoefficients(const FirBank& bank, int64_t block) {
  const auto pattern = static_cast<size_t>(block % bank.patterns);
  return bank.coefficients.data() + pattern * static_cast<size_t>(bank.inputs) * kBlockFrames;
}

}  // namespace

void FilterBlocksPlain(const FirBank& bank, const float* left, const float* right, int64_t origin,
                       int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight) {
  for (int64_t n = 0; n < blocks; ++n, outLeft += kBlockFrames, outRight += kBlockFrames) {
    const int64_t first = BlockFirstInput(bank, firstBlock + n) - origin;
    const float* c = BlockCoefficients(bank, firstBlock + n);
    float sumsLeft[kBlockFrames] = {};
    float sumsRight[kBlockFrames] = {};
    for (int i = 0; i < bank.inputs; ++i, c += kBlockFrames) {
      const float l = left[first + i];
      const float r = right[first + i];
      for (int k = 0; k < kBlockFrames; ++k) {
        const float productLeft = c[k] * l;
        const float productRight = c[k] * r;
        sumsLeft[k] = sumsLeft[k] + productLeft;
        sumsRight[k] = sumsRight[k] + productRight;
      }
    }
    for (int k = 0; k < kBlockFrames; ++k) {
      outLeft[k] = sumsLeft[k];
      outRight[k] = sumsRight[k];
    }
  }
}

// Adding and taking away 1.5 × 2^23 leaves no fraction bits for |value| < 2^22, which the clamp
// keeps: rounding as the processor's conversion does.
uint32_t ToInt16Plain(const float* left, const float* right, size_t frames, int16_t* out) {
  uint32_t clipped = 0;
  const auto convert = [&clipped](float sample) {
    constexpr float kShift = 12582912.0f;
    const float value = (std::min(std::max(sample * 32768.0f, -65536.0f), 65536.0f) + kShift) - kShift;
    clipped += (value > 32767.0f) + (value < -32768.0f);
    return static_cast<int16_t>(std::min(std::max(value, -32768.0f), 32767.0f));
  };
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = convert(left[i]);
    out[2 * i + 1] = convert(right[i]);
  }
  return clipped;
}

#if defined(__x86_64__) || defined(__i386__)

bool FirAvx2Available() { return __builtin_cpu_supports("avx2"); }

// Each input broadcast once and multiplied into four vectors of eight outputs: the loads never
// cross a cache line, and one input serves the whole block.
[[gnu::target("avx2")]] void FilterBlocksAvx2(const FirBank& bank, const float* left, const float* right,
                                              int64_t origin, int64_t firstBlock, int64_t blocks,
                                              float* outLeft, float* outRight) {
  static_assert(kBlockFrames == 32);
  for (int64_t n = 0; n < blocks; ++n, outLeft += kBlockFrames, outRight += kBlockFrames) {
    const int64_t first = BlockFirstInput(bank, firstBlock + n) - origin;
    const float* const l = left + first;
    const float* const r = right + first;
    const float* c = BlockCoefficients(bank, firstBlock + n);
    __m256 left0 = _mm256_setzero_ps(), left1 = left0, left2 = left0, left3 = left0;
    __m256 right0 = left0, right1 = left0, right2 = left0, right3 = left0;
    const int inputs = bank.inputs;
    for (int i = 0; i < inputs; ++i, c += kBlockFrames) {
      const __m256 inLeft = _mm256_broadcast_ss(l + i);
      const __m256 inRight = _mm256_broadcast_ss(r + i);
      const __m256 c0 = _mm256_loadu_ps(c), c1 = _mm256_loadu_ps(c + 8);
      const __m256 c2 = _mm256_loadu_ps(c + 16), c3 = _mm256_loadu_ps(c + 24);
      left0 = _mm256_add_ps(left0, _mm256_mul_ps(c0, inLeft));
      left1 = _mm256_add_ps(left1, _mm256_mul_ps(c1, inLeft));
      left2 = _mm256_add_ps(left2, _mm256_mul_ps(c2, inLeft));
      left3 = _mm256_add_ps(left3, _mm256_mul_ps(c3, inLeft));
      right0 = _mm256_add_ps(right0, _mm256_mul_ps(c0, inRight));
      right1 = _mm256_add_ps(right1, _mm256_mul_ps(c1, inRight));
      right2 = _mm256_add_ps(right2, _mm256_mul_ps(c2, inRight));
      right3 = _mm256_add_ps(right3, _mm256_mul_ps(c3, inRight));
    }
    _mm256_storeu_ps(outLeft, left0);
    _mm256_storeu_ps(outLeft + 8, left1);
    _mm256_storeu_ps(outLeft + 16, left2);
    _mm256_storeu_ps(outLeft + 24, left3);
    _mm256_storeu_ps(outRight, right0);
    _mm256_storeu_ps(outRight + 8, right1);
    _mm256_storeu_ps(outRight + 16, right2);
    _mm256_storeu_ps(outRight + 24, right3);
  }
}

[[gnu::target("avx2")]] uint32_t ToInt16Avx2(const float* left, const float* right, size_t frames,
                                             int16_t* out) {
  const __m256 scale = _mm256_set1_ps(32768.0f);
  const __m256 low = _mm256_set1_ps(-65536.0f);
  const __m256 high = _mm256_set1_ps(65536.0f);
  const __m256i top = _mm256_set1_epi32(32767);
  const __m256i bottom = _mm256_set1_epi32(-32768);
  __m256i clipped = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 8 <= frames; i += 8, out += 16) {
    // Rounded to nearest by the conversion in the default rounding mode.
    const __m256i l = _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(left + i), scale), low), high));
    const __m256i r = _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(right + i), scale), low), high));
    // Comparisons give −1 where true.
    clipped = _mm256_sub_epi32(clipped, _mm256_cmpgt_epi32(l, top));
    clipped = _mm256_sub_epi32(clipped, _mm256_cmpgt_epi32(bottom, l));
    clipped = _mm256_sub_epi32(clipped, _mm256_cmpgt_epi32(r, top));
    clipped = _mm256_sub_epi32(clipped, _mm256_cmpgt_epi32(bottom, r));
    // Frames 0, 1, 4, 5 and 2, 3, 6, 7 as pairs; the saturating pack puts them back in order.
    const __m256i pairs = _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pairs);
  }
  alignas(32) uint32_t counts[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(counts), clipped);
  uint32_t total = ToInt16Plain(left + i, right + i, frames - i, out);
  for (const uint32_t count : counts) total += count;
  return total;
}

#else

bool FirAvx2Available() { return false; }

uint32_t ToInt16Avx2(const float* left, const float* right, size_t frames, int16_t* out) {
  return ToInt16Plain(left, right, frames, out);
}

void FilterBlocksAvx2(const FirBank& bank, const float* left, const float* right, int64_t origin,
                      int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight) {
  FilterBlocksPlain(bank, left, right, origin, firstBlock, blocks, outLeft, outRight);
}

#endif

}  // namespace zorvan::frontend
