#include "machine/gf1/mixer_avx512.h"

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's 512-bit intrinsics start from deliberately undefined vectors, which it then warns of.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include "machine/gf1/mixer_avx2.h"
#include "machine/gf1/voice.h"

namespace zorvan::machine::gf1 {

#if defined(__x86_64__) || defined(__i386__)

bool Avx512Available() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

namespace {

#define ZORVAN_AVX512 gnu::target("avx2,avx512f,avx512bw,avx512vbmi")

// Sixteen frames of 8-bit data whose byte pairs lie within 32 bytes. Each frame has a 32-bit lane
// built from its offset from the lowest address's byte: the control lane holds the offset in its
// low half and the offset one sample on in its high half, so one multishift picks the index of
// the first byte into byte 3 and that of the second into byte 1; one byte permute then sets the
// lane's halves to first × 256 and second × 256. The weight lane holds the offset and 3FFh less
// it, so masking gives the doubled fraction f and 1022 − f; with 2 added to the high half, one
// 16-bit multiply-add gives 256 × (first × 1024 + (second − first) × f), and the shift by 10 is
// the plain loop's first × 256 + ((second − first) × f) >> 2 (first × 1024 is a multiple of 4).
[[ZORVAN_AVX512]] int32_t MixBytesNear16(const uint8_t* dram, int64_t* mix, int pairs, int32_t position,
                                         int32_t delta, int64_t left, int64_t right) {
  const __m512i gains = _mm512_set_epi64(right, left, right, left, right, left, right, left);
  const __m512i frameIndex = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i steps = _mm512_mullo_epi32(frameIndex, _mm512_set1_epi32(delta));
  // Low halves k × delta; high halves k × delta + 1024 (control) or its negation (weights).
  const __m512i controlSteps =
      _mm512_add_epi32(steps, _mm512_slli_epi32(_mm512_add_epi32(steps, _mm512_set1_epi32(1024)), 16));
  const __m512i weightSteps = _mm512_sub_epi32(steps, _mm512_slli_epi32(steps, 16));
  // Bit offsets, per 64-bit lane of two frames, of the index bytes: 26 and 58 (one on), 10 and 42.
  const __m512i pick = _mm512_set1_epi64(0x2A'00'3A'00'0A'00'1A'00);
  const __m512i fractionMask = _mm512_set1_epi32(0x03FE03FE);
  const __m512i weightBias = _mm512_set1_epi32(0x00020000);
  for (int pair = 0; pair < pairs; ++pair, mix += 32, position += 16 * delta) {
    const int32_t lowest = delta < 0 ? position + 15 * delta : position;
    const uint32_t base = static_cast<uint32_t>(lowest) >> kPositionFractionBits;
    const uint32_t offset =
        static_cast<uint32_t>(position - static_cast<int32_t>(base << kPositionFractionBits));
    const __m512i control =
        _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(offset * 0x10001u)), controlSteps);
    const __m512i weights = _mm512_add_epi32(
        _mm512_and_si512(
            _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(offset + ((0x3FFu - offset) << 16))),
                             weightSteps),
            fractionMask),
        weightBias);
    const __m512i bytes =
        _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dram + base)));
    const __m512i lanes = _mm512_maskz_permutexvar_epi8(0xAAAAAAAAAAAAAAAAULL,
                                                        _mm512_multishift_epi64_epi8(pick, control), bytes);
    const __m512i samples = _mm512_srai_epi32(_mm512_madd_epi16(lanes, weights), 10);
    for (int quad = 0; quad < 4; ++quad) {
      // The 64-bit lanes' low halves: frames 4 × quad .. 4 × quad + 3, each twice (left, right).
      const int f = 4 * quad;
      const __m512i spread =
          _mm512_permutexvar_epi32(_mm512_setr_epi32(f, f, f, f, f + 1, f + 1, f + 1, f + 1, f + 2, f + 2,
                                                     f + 2, f + 2, f + 3, f + 3, f + 3, f + 3),
                                   samples);
      int64_t* const at = mix + 8 * quad;
      _mm512_storeu_si512(at, _mm512_add_epi64(_mm512_loadu_si512(at), _mm512_mul_epi32(spread, gains)));
    }
  }
  return position;
}

#undef ZORVAN_AVX512

}  // namespace

template <bool kWide>
int32_t MixGroupsAvx512(const uint8_t* dram, int64_t* mix, int groups, int32_t position, int32_t delta,
                        int64_t left, int64_t right, const int32_t* ramp, int& mixed) {
  // Fifteen steps of at most two samples and the pair after the last stay inside 32 bytes.
  constexpr int32_t kNearDelta = 2 << kPositionFractionBits;
  if (kWide || ramp != nullptr || delta < -kNearDelta || delta > kNearDelta || groups < 2) {
    return MixGroupsAvx2<kWide>(dram, mix, groups, position, delta, left, right, ramp, mixed);
  }
  const int pairs = groups / 2;
  position = MixBytesNear16(dram, mix, pairs, position, delta, left, right);
  if (groups % 2 == 0) {
    mixed = groups;
    return position;
  }
  position = MixGroupsAvx2<kWide>(dram, mix + 32 * pairs, 1, position, delta, left, right, nullptr, mixed);
  mixed += 2 * pairs;
  return position;
}

#else

bool Avx512Available() { return false; }

template <bool kWide>
int32_t MixGroupsAvx512(const uint8_t*, int64_t*, int, int32_t position, int32_t, int64_t, int64_t,
                        const int32_t*, int& mixed) {
  mixed = 0;
  return position;
}

#endif

template int32_t MixGroupsAvx512<false>(const uint8_t*, int64_t*, int, int32_t, int32_t, int64_t, int64_t,
                                        const int32_t*, int&);
template int32_t MixGroupsAvx512<true>(const uint8_t*, int64_t*, int, int32_t, int32_t, int64_t, int64_t,
                                       const int32_t*, int&);

}  // namespace zorvan::machine::gf1
