#include "sound/fir_kernel.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#endif

namespace zorvan::frontend {

int64_t BlockFirstInput(const FirBank& bank, int64_t block) {
  return block * kBlockFrames * bank.down / bank.up + bank.firstOffset;
}

namespace {

// What block `block` reads, each from its first input on: the inputs, the coefficients, and the
// spans of its kBlockVectors output vectors.
struct BlockReads {
  const float* left;
  const float* right;
  const float* coefficients;
  const std::array<int32_t, 2>* spans;
};

BlockReads ReadsOf(const FirBank& bank, const float* left, const float* right, int64_t origin,
                   int64_t block) {
  const int64_t first = BlockFirstInput(bank, block) - origin;
  const auto pattern = static_cast<size_t>(block % bank.patterns);
  return {left + first, right + first,
          bank.coefficients.data() + pattern * static_cast<size_t>(bank.inputs) * kBlockFrames,
          &bank.vectorInputs[pattern * kBlockVectors]};
}

}  // namespace

void FilterBlocksPlain(const FirBank& bank, const float* left, const float* right, int64_t origin,
                       int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight) {
  for (int64_t n = 0; n < blocks; ++n, outLeft += kBlockFrames, outRight += kBlockFrames) {
    const BlockReads reads = ReadsOf(bank, left, right, origin, firstBlock + n);
    const float* c = reads.coefficients;
    float sumsLeft[kBlockFrames] = {};
    float sumsRight[kBlockFrames] = {};
    for (int i = 0; i < bank.inputs; ++i, c += kBlockFrames) {
      const float l = reads.left[i];
      const float r = reads.right[i];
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
bool FirAvx512Available() { return __builtin_cpu_supports("avx512f"); }

namespace {

// Inputs `from` to `to` into output vectors kFirst to kLast of a block: each input broadcast once
// and multiplied into them all, so that the loads never cross a cache line.
template <int kFirst, int kLast>
[[gnu::target("avx2"), gnu::always_inline]] inline void AddInputs(const float* left, const float* right,
                                                                  const float* coefficients, int32_t from,
                                                                  int32_t to, __m256* sumsLeft,
                                                                  __m256* sumsRight) {
  const float* c = coefficients + from * kBlockFrames;
  for (int32_t i = from; i < to; ++i, c += kBlockFrames) {
    const __m256 inLeft = _mm256_broadcast_ss(left + i);
    const __m256 inRight = _mm256_broadcast_ss(right + i);
    for (int k = kFirst; k <= kLast; ++k) {
      const __m256 weights = _mm256_loadu_ps(c + kVectorFrames * k);
      sumsLeft[k] = _mm256_add_ps(sumsLeft[k], _mm256_mul_ps(weights, inLeft));
      sumsRight[k] = _mm256_add_ps(sumsRight[k], _mm256_mul_ps(weights, inRight));
    }
  }
}

}  // namespace

// Output vector k reads only inputs first_k to end_k − 1; both bounds grow with k, and every
// vector's span overlaps every other's, so the block goes through seven stretches of inputs.
[[gnu::target("avx2")]] void FilterBlocksAvx2(const FirBank& bank, const float* left, const float* right,
                                              int64_t origin, int64_t firstBlock, int64_t blocks,
                                              float* outLeft, float* outRight) {
  static_assert(kBlockVectors == 4);
  for (int64_t n = 0; n < blocks; ++n, outLeft += kBlockFrames, outRight += kBlockFrames) {
    const auto [l, r, c, spans] = ReadsOf(bank, left, right, origin, firstBlock + n);
    __m256 sumsLeft[kBlockVectors];
    __m256 sumsRight[kBlockVectors];
    for (int k = 0; k < kBlockVectors; ++k) sumsLeft[k] = sumsRight[k] = _mm256_setzero_ps();
    AddInputs<0, 0>(l, r, c, spans[0][0], spans[1][0], sumsLeft, sumsRight);
    AddInputs<0, 1>(l, r, c, spans[1][0], spans[2][0], sumsLeft, sumsRight);
    AddInputs<0, 2>(l, r, c, spans[2][0], spans[3][0], sumsLeft, sumsRight);
    AddInputs<0, 3>(l, r, c, spans[3][0], spans[0][1], sumsLeft, sumsRight);
    AddInputs<1, 3>(l, r, c, spans[0][1], spans[1][1], sumsLeft, sumsRight);
    AddInputs<2, 3>(l, r, c, spans[1][1], spans[2][1], sumsLeft, sumsRight);
    AddInputs<3, 3>(l, r, c, spans[2][1], spans[3][1], sumsLeft, sumsRight);
    for (int k = 0; k < kBlockVectors; ++k) {
      _mm256_storeu_ps(outLeft + kVectorFrames * k, sumsLeft[k]);
      _mm256_storeu_ps(outRight + kVectorFrames * k, sumsRight[k]);
    }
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

namespace {

// As AddInputs, into the two 16-output vectors of a block.
template <int kFirst, int kLast>
[[gnu::target("avx512f"), gnu::always_inline]] inline void AddWideInputs(
    const float* left, const float* right, const float* coefficients, int32_t from, int32_t to,
    __m512* sumsLeft, __m512* sumsRight) {
  const float* c = coefficients + from * kBlockFrames;
  for (int32_t i = from; i < to; ++i, c += kBlockFrames) {
    const __m512 inLeft = _mm512_set1_ps(left[i]);
    const __m512 inRight = _mm512_set1_ps(right[i]);
    for (int k = kFirst; k <= kLast; ++k) {
      const __m512 weights = _mm512_loadu_ps(c + kWideVectorFrames * k);
      sumsLeft[k] = _mm512_add_ps(sumsLeft[k], _mm512_mul_ps(weights, inLeft));
      sumsRight[k] = _mm512_add_ps(sumsRight[k], _mm512_mul_ps(weights, inRight));
    }
  }
}

}  // namespace

// The same stretches with two vectors: the first reads what output vectors 0 and 1 read, the
// second what 2 and 3 read.
[[gnu::target("avx512f")]] void FilterBlocksAvx512(const FirBank& bank, const float* left, const float* right,
                                                   int64_t origin, int64_t firstBlock, int64_t blocks,
                                                   float* outLeft, float* outRight) {
  static_assert(kBlockFrames == 2 * kWideVectorFrames && kWideVectorFrames == 2 * kVectorFrames);
  for (int64_t n = 0; n < blocks; ++n, outLeft += kBlockFrames, outRight += kBlockFrames) {
    const auto [l, r, c, spans] = ReadsOf(bank, left, right, origin, firstBlock + n);
    __m512 sumsLeft[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
    __m512 sumsRight[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
    AddWideInputs<0, 0>(l, r, c, spans[0][0], spans[2][0], sumsLeft, sumsRight);
    AddWideInputs<0, 1>(l, r, c, spans[2][0], spans[1][1], sumsLeft, sumsRight);
    AddWideInputs<1, 1>(l, r, c, spans[1][1], spans[3][1], sumsLeft, sumsRight);
    for (int k = 0; k < 2; ++k) {
      _mm512_storeu_ps(outLeft + kWideVectorFrames * k, sumsLeft[k]);
      _mm512_storeu_ps(outRight + kWideVectorFrames * k, sumsRight[k]);
    }
  }
}

[[gnu::target("avx512f")]] uint32_t ToInt16Avx512(const float* left, const float* right, size_t frames,
                                                  int16_t* out) {
  const __m512 scale = _mm512_set1_ps(32768.0f);
  const __m512 low = _mm512_set1_ps(-65536.0f);
  const __m512 high = _mm512_set1_ps(65536.0f);
  const __m512i top = _mm512_set1_epi32(32767);
  const __m512i bottom = _mm512_set1_epi32(-32768);
  const __m512i lowHalf = _mm512_set1_epi32(0xffff);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i clipped = _mm512_setzero_si512();
  size_t i = 0;
  for (; i + 16 <= frames; i += 16, out += 32) {
    // Rounded to nearest by the conversion in the default rounding mode.
    const __m512i l = _mm512_cvtps_epi32(
        _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(_mm512_loadu_ps(left + i), scale), low), high));
    const __m512i r = _mm512_cvtps_epi32(
        _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(_mm512_loadu_ps(right + i), scale), low), high));
    const __m512i leftSample = _mm512_min_epi32(_mm512_max_epi32(l, bottom), top);
    const __m512i rightSample = _mm512_min_epi32(_mm512_max_epi32(r, bottom), top);
    clipped = _mm512_mask_add_epi32(clipped, _mm512_cmpneq_epi32_mask(l, leftSample), clipped, one);
    clipped = _mm512_mask_add_epi32(clipped, _mm512_cmpneq_epi32_mask(r, rightSample), clipped, one);
    // A frame is one 32-bit word, left in its low half.
    const __m512i pairs =
        _mm512_or_si512(_mm512_slli_epi32(rightSample, 16), _mm512_and_si512(leftSample, lowHalf));
    _mm512_storeu_si512(out, pairs);
  }
  return static_cast<uint32_t>(_mm512_reduce_add_epi32(clipped)) +
         ToInt16Avx2(left + i, right + i, frames - i, out);
}

#else

bool FirAvx2Available() { return false; }
bool FirAvx512Available() { return false; }

uint32_t ToInt16Avx2(const float* left, const float* right, size_t frames, int16_t* out) {
  return ToInt16Plain(left, right, frames, out);
}

void FilterBlocksAvx2(const FirBank& bank, const float* left, const float* right, int64_t origin,
                      int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight) {
  FilterBlocksPlain(bank, left, right, origin, firstBlock, blocks, outLeft, outRight);
}

uint32_t ToInt16Avx512(const float* left, const float* right, size_t frames, int16_t* out) {
  return ToInt16Plain(left, right, frames, out);
}

void FilterBlocksAvx512(const FirBank& bank, const float* left, const float* right, int64_t origin,
                        int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight) {
  FilterBlocksPlain(bank, left, right, origin, firstBlock, blocks, outLeft, outRight);
}

#endif

}  // namespace zorvan::frontend
