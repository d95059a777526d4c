#include "machine/gf1/mixer_avx2.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "machine/gf1/voice.h"

namespace zorvan::machine::gf1 {

#if defined(__x86_64__) || defined(__i386__)

bool Avx2Available() { return __builtin_cpu_supports("avx2"); }

namespace {

// Eight interpolated 8-bit samples from the byte pairs at their addresses (sign-extended 16-bit
// pairs, first byte low) and the doubled fractions: first × 256 + ((second − first) × fraction
// doubled) >> 2, as the plain loop computes it. The difference is at most ±255 and the fraction
// below 1024, so one 16-bit multiply-add forms the product (the high halves are the sign and 0).
[[gnu::target("avx2")]] inline __m256i InterpolateBytes(__m256i pairs, __m256i fractions) {
  const __m256i firstOnTop = _mm256_slli_epi32(pairs, 24);
  const __m256i first = _mm256_srai_epi32(firstOnTop, 24);
  const __m256i second = _mm256_srai_epi32(pairs, 8);  // the pair is sign-extended from its second byte
  const __m256i product = _mm256_madd_epi16(_mm256_sub_epi32(second, first), fractions);
  return _mm256_add_epi32(_mm256_srai_epi32(firstOnTop, 16), _mm256_srai_epi32(product, 2));
}

// The gains are at most 2^24: the low halves of the 64-bit lanes carry them to the multiplies.
[[gnu::target("avx2")]] inline __m256i Gains(int64_t left, int64_t right) {
  return _mm256_setr_epi64x(left, right, left, right);
}

// A run's gains: one pair for all its frames, or with kRamped a left/right pair for each frame
// from `ramp`, as a volume ramp steps through the run.
template <bool kRamped>
struct RunGains {
  __m256i fixed;
  const int32_t* ramp;

  // The gains of frames 2 × pair and 2 × pair + 1 of the current group, as lanes left, right,
  // left, right.
  [[gnu::target("avx2")]] __m256i Of(int pair) const {
    if constexpr (kRamped) {
      return _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 4 * pair)));
    } else {
      return fixed;
    }
  }
  void NextGroup() {
    if constexpr (kRamped) ramp += 16;
  }
};

// The loops work on a group's eight frames in the lane order 0, 2, 4, 6, 1, 3, 5, 7: then one
// in-lane shuffle per pair of frames spreads their samples to the two sides' lanes.
[[gnu::target("avx2")]] inline __m128i FrameSteps16(int32_t delta) {
  return _mm_mullo_epi16(_mm_setr_epi16(0, 2, 4, 6, 1, 3, 5, 7), _mm_set1_epi16(static_cast<int16_t>(delta)));
}
[[gnu::target("avx2")]] inline __m256i FrameSteps32(int32_t delta) {
  return _mm256_mullo_epi32(_mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7), _mm256_set1_epi32(delta));
}

// Adds eight samples (in the loops' lane order) times their gains into the interleaved 64-bit
// sums of eight frames.
template <bool kRamped>
[[gnu::target("avx2")]] inline void Accumulate(int64_t* mix, __m256i samples,
                                               const RunGains<kRamped>& gains) {
  // Lanes s, s, s', s' of frames 2 × pair and 2 × pair + 1, against gains left, right: frame
  // 2 × pair is lane `pair` of the low half, the frame after it the same lane of the high half.
  const std::array<__m256i, 4> spread = {
      _mm256_shuffle_epi32(samples, 0x00), _mm256_shuffle_epi32(samples, 0x55),
      _mm256_shuffle_epi32(samples, 0xAA), _mm256_shuffle_epi32(samples, 0xFF)};
  for (int pair = 0; pair < 4; ++pair) {
    __m256i* const at = reinterpret_cast<__m256i*>(mix + 4 * pair);
    _mm256_storeu_si256(
        at, _mm256_add_epi64(_mm256_loadu_si256(at), _mm256_mul_epi32(spread[pair], gains.Of(pair))));
  }
}

// Bytes `control` (each below 16 × kTables) picks from the kTables × 16 bytes at `bytes`: one
// shuffle of each 16, and blends by the index bits above the low four.
template <int kTables>
[[gnu::target("avx2")]] inline __m128i PickBytes(const uint8_t* bytes, __m128i control) {
  const auto table = [bytes](int t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * t));
  };
  __m128i picked = _mm_shuffle_epi8(table(0), control);
  if constexpr (kTables >= 2) {
    // Index bit 4 (and bit 5) moved to each byte's top bit, where the blend looks.
    const __m128i bit4 = _mm_slli_epi16(control, 3);
    picked = _mm_blendv_epi8(picked, _mm_shuffle_epi8(table(1), control), bit4);
    if constexpr (kTables == 4) {
      const __m128i upper =
          _mm_blendv_epi8(_mm_shuffle_epi8(table(2), control), _mm_shuffle_epi8(table(3), control), bit4);
      picked = _mm_blendv_epi8(picked, upper, _mm_slli_epi16(control, 2));
    }
  }
  return picked;
}

[[gnu::target("avx2")]] inline __m256i BroadcastTable(const uint8_t* bytes) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// As PickBytes, 32 bytes: each 16-byte table serves both halves of the shuffle.
template <int kTables>
[[gnu::target("avx2")]] inline __m256i PickBytes(const uint8_t* bytes, __m256i control) {
  __m256i picked = _mm256_shuffle_epi8(BroadcastTable(bytes), control);
  if constexpr (kTables >= 2) {
    const __m256i bit4 = _mm256_slli_epi16(control, 3);
    picked = _mm256_blendv_epi8(picked, _mm256_shuffle_epi8(BroadcastTable(bytes + 16), control), bit4);
    if constexpr (kTables == 4) {
      const __m256i upper =
          _mm256_blendv_epi8(_mm256_shuffle_epi8(BroadcastTable(bytes + 32), control),
                             _mm256_shuffle_epi8(BroadcastTable(bytes + 48), control), bit4);
      picked = _mm256_blendv_epi8(picked, upper, _mm256_slli_epi16(control, 2));
    }
  }
  return picked;
}

// Steps up to a few samples: the eight frames' byte pairs lie within kTables × 16 bytes, so as
// many loads and byte shuffles fetch them all. Offsets are counted from the lowest address's byte,
// in 16 bits.
template <int kTables, bool kRamped>
[[gnu::target("avx2")]] int32_t MixBytesNear(const uint8_t* dram, int64_t* mix, int groups, int32_t position,
                                             int32_t delta, const RunGains<kRamped>& runGains) {
  RunGains<kRamped> gains = runGains;
  const __m128i stepOffsets = FrameSteps16(delta);
  for (int group = 0; group < groups; ++group, mix += 16, position += 8 * delta, gains.NextGroup()) {
    const int32_t lowest = delta < 0 ? position + 7 * delta : position;
    const uint32_t base = static_cast<uint32_t>(lowest) >> kPositionFractionBits;
    const int32_t offset = position - static_cast<int32_t>(base << kPositionFractionBits);
    const __m128i offsets = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(offset)), stepOffsets);
    const __m128i index = _mm_srli_epi16(offsets, kPositionFractionBits);
    const __m128i control = _mm_or_si128(index, _mm_slli_epi16(_mm_add_epi16(index, _mm_set1_epi16(1)), 8));
    const __m256i pairs = _mm256_cvtepi16_epi32(PickBytes<kTables>(dram + base, control));
    const __m256i fractions = _mm256_cvtepu16_epi32(_mm_and_si128(offsets, _mm_set1_epi16(0x3FE)));
    Accumulate(mix, InterpolateBytes(pairs, fractions), gains);
  }
  return position;
}

// Large steps: each frame's pair is gathered.
template <bool kRamped>
[[gnu::target("avx2")]] int32_t MixBytesFar(const uint8_t* dram, int64_t* mix, int groups, int32_t position,
                                            int32_t delta, const RunGains<kRamped>& runGains) {
  RunGains<kRamped> gains = runGains;
  const __m256i stepOffsets = FrameSteps32(delta);
  for (int group = 0; group < groups; ++group, mix += 16, position += 8 * delta, gains.NextGroup()) {
    const __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(position), stepOffsets);
    const __m256i addresses = _mm256_srli_epi32(positions, kPositionFractionBits);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), addresses, 1);
    const __m256i fractions = _mm256_and_si256(positions, _mm256_set1_epi32(0x3FE));
    Accumulate(mix, InterpolateBytes(_mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16), fractions), gains);
  }
  return position;
}

// 16-bit data: a word's successor is the next word unless the word ends its bank, so a group
// whose words all stay inside their bank is gathered as pairs of words; the first group that
// does not is left for the plain loop.
template <bool kRamped>
[[gnu::target("avx2")]] int32_t MixWords(const uint8_t* dram, int64_t* mix, int groups, int32_t position,
                                         int32_t delta, const RunGains<kRamped>& runGains, int& mixed) {
  RunGains<kRamped> gains = runGains;
  const __m256i stepOffsets = FrameSteps32(delta);
  const __m256i bankOffset = _mm256_set1_epi32(0x1FFFF);
  mixed = 0;
  for (; mixed < groups; ++mixed, mix += 16, position += 8 * delta, gains.NextGroup()) {
    const __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(position), stepOffsets);
    const __m256i addresses = _mm256_srli_epi32(positions, kPositionFractionBits);
    const __m256i offsets = _mm256_and_si256(addresses, bankOffset);
    const __m256i bankEnds = _mm256_cmpeq_epi32(offsets, bankOffset);
    if (!_mm256_testz_si256(bankEnds, bankEnds)) break;
    const __m256i bytes = _mm256_or_si256(_mm256_and_si256(addresses, _mm256_set1_epi32(0xC0000)),
                                          _mm256_slli_epi32(offsets, 1));
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), bytes, 1);
    const __m256i first = _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
    const __m256i second = _mm256_srai_epi32(words, 16);
    const __m256i fractions = _mm256_and_si256(_mm256_srli_epi32(positions, 1), _mm256_set1_epi32(0x1FF));
    const __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(second, first), fractions);
    Accumulate(mix, _mm256_add_epi32(first, _mm256_srai_epi32(product, 9)), gains);
  }
  return position;
}

// 16-bit data at steps up to a few samples: the eight frames' word pairs lie within kTables ×
// 16 bytes, fetched as the bytes are. A group whose words reach the end of their bank (where a
// word's successor wraps) is left for the plain loop, as MixWords leaves it.
template <int kTables, bool kRamped>
[[gnu::target("avx2")]] int32_t MixWordsNear(const uint8_t* dram, int64_t* mix, int groups, int32_t position,
                                             int32_t delta, const RunGains<kRamped>& runGains, int& mixed) {
  RunGains<kRamped> gains = runGains;
  const __m128i stepOffsets = FrameSteps16(delta);
  mixed = 0;
  for (; mixed < groups; ++mixed, mix += 16, position += 8 * delta, gains.NextGroup()) {
    const int32_t lowest = delta < 0 ? position + 7 * delta : position;
    const int32_t highest = delta < 0 ? position : position + 7 * delta;
    const uint32_t word = static_cast<uint32_t>(lowest) >> kPositionFractionBits;
    const uint32_t span = (static_cast<uint32_t>(highest) >> kPositionFractionBits) - word;
    if ((word & 0x1FFFF) + span >= 0x1FFFF) break;
    const int32_t offset = position - static_cast<int32_t>(word << kPositionFractionBits);
    const __m128i offsets = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(offset)), stepOffsets);
    // Each frame's four bytes: its word (2i, 2i + 1) and the next (2i + 2, 2i + 3).
    const __m128i first =
        _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(offsets, kPositionFractionBits), _mm_set1_epi16(0x0202)),
                      _mm_set1_epi16(0x0100));
    const __m128i second = _mm_add_epi16(first, _mm_set1_epi16(0x0202));
    const __m256i control =
        _mm256_set_m128i(_mm_unpackhi_epi16(first, second), _mm_unpacklo_epi16(first, second));
    const __m256i words = PickBytes<kTables>(dram + WordAddressToByte(word), control);
    const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
    const __m256i high = _mm256_srai_epi32(words, 16);
    const __m256i fractions =
        _mm256_and_si256(_mm256_srli_epi32(_mm256_cvtepu16_epi32(offsets), 1), _mm256_set1_epi32(0x1FF));
    const __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(high, low), fractions);
    Accumulate(mix, _mm256_add_epi32(low, _mm256_srai_epi32(product, 9)), gains);
  }
  return position;
}

// The largest step, in 1/1024 samples, that each of one, two and four 16-byte tables serve: seven
// steps and the pair after the last stay inside 16 × tables bytes for steps of at most
// (16 × tables − 2) × 1024 / 7 for bytes (two samples for one table, 4.28 for two, 8.85 for
// four), (8 × tables − 2) × 1024 / 7 for words (0.86, 2 and 4.28).
constexpr int32_t kNearDelta[3] = {14 * 1024 / 7, 30 * 1024 / 7, 62 * 1024 / 7};
constexpr int32_t kNearWordDelta[3] = {6 * 1024 / 7, 14 * 1024 / 7, 30 * 1024 / 7};

// The fetch for the data and the step, with the gains fixed or from `ramp`.
template <bool kWide, bool kRamped>
[[gnu::target("avx2")]] int32_t MixGroups(const uint8_t* dram, int64_t* mix, int groups, int32_t position,
                                          int32_t delta, int64_t left, int64_t right, const int32_t* ramp,
                                          int& mixed) {
  const RunGains<kRamped> gains{Gains(left, right), ramp};
  const int32_t distance = delta < 0 ? -delta : delta;
  if constexpr (kWide) {
    if (distance <= kNearWordDelta[0])
      return MixWordsNear<1>(dram, mix, groups, position, delta, gains, mixed);
    if (distance <= kNearWordDelta[1])
      return MixWordsNear<2>(dram, mix, groups, position, delta, gains, mixed);
    if (distance <= kNearWordDelta[2])
      return MixWordsNear<4>(dram, mix, groups, position, delta, gains, mixed);
    return MixWords(dram, mix, groups, position, delta, gains, mixed);
  } else {
    mixed = groups;
    if (distance <= kNearDelta[0]) return MixBytesNear<1>(dram, mix, groups, position, delta, gains);
    if (distance <= kNearDelta[1]) return MixBytesNear<2>(dram, mix, groups, position, delta, gains);
    if (distance <= kNearDelta[2]) return MixBytesNear<4>(dram, mix, groups, position, delta, gains);
    return MixBytesFar(dram, mix, groups, position, delta, gains);
  }
}

}  // namespace

template <bool kWide>
int32_t MixGroupsAvx2(const uint8_t* dram, int64_t* mix, int groups, int32_t position, int32_t delta,
                      int64_t left, int64_t right, const int32_t* ramp, int& mixed) {
  return ramp != nullptr
             ? MixGroups<kWide, true>(dram, mix, groups, position, delta, 0, 0, ramp, mixed)
             : MixGroups<kWide, false>(dram, mix, groups, position, delta, left, right, nullptr, mixed);
}

#else

// Not an x86 processor (the page's WebAssembly): the plain loop does every group.
bool Avx2Available() { return false; }

template <bool kWide>
int32_t MixGroupsAvx2(const uint8_t*, int64_t*, int, int32_t position, int32_t, int64_t, int64_t,
                      const int32_t*, int& mixed) {
  mixed = 0;
  return position;
}

#endif

template int32_t MixGroupsAvx2<false>(const uint8_t*, int64_t*, int, int32_t, int32_t, int64_t, int64_t,
                                      const int32_t*, int&);
template int32_t MixGroupsAvx2<true>(const uint8_t*, int64_t*, int, int32_t, int32_t, int64_t, int64_t,
                                     const int32_t*, int&);

}  // namespace zorvan::machine::gf1
