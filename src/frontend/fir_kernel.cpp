#include "frontend/fir_kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zorvan::frontend {

namespace {

constexpr int kLanes = 8;
constexpr int kSums = 4;

int64_t GroupBase(const FirBank& bank, int64_t group) { return group * kLanes * bank.down / bank.up; }

}  // namespace

int64_t GroupFirstInput(const FirBank& bank, int64_t group) {
  return GroupBase(bank, group) + bank.firstInput[static_cast<size_t>(group % bank.patterns)];
}

int64_t GroupEndInput(const FirBank& bank, int64_t group) {
  return GroupFirstInput(bank, group) + bank.taps + kLanes - 1;
}

void FilterGroupsPlain(const FirBank& bank, const float* left, const float* right, int64_t origin,
                       int64_t firstGroup, int64_t groups, float* outLeft, float* outRight) {
  for (int64_t n = 0; n < groups; ++n) {
    const int64_t group = firstGroup + n;
    const int64_t first = GroupFirstInput(bank, group) - origin;
    const float* const l = left + first;
    const float* const r = right + first;
    const float* c = bank.coefficients.data() +
                     static_cast<size_t>(group % bank.patterns) * static_cast<size_t>(bank.taps) * kLanes;
    float sumsLeft[kSums][kLanes] = {};
    float sumsRight[kSums][kLanes] = {};
    for (int tap = 0; tap < bank.taps; ++tap, c += kLanes) {
      for (int k = 0; k < kLanes; ++k) {
        const float productLeft = c[k] * l[tap + k];
        const float productRight = c[k] * r[tap + k];
        sumsLeft[tap % kSums][k] = sumsLeft[tap % kSums][k] + productLeft;
        sumsRight[tap % kSums][k] = sumsRight[tap % kSums][k] + productRight;
      }
    }
    for (int k = 0; k < kLanes; ++k) {
      outLeft[kLanes * n + k] = (sumsLeft[0][k] + sumsLeft[1][k]) + (sumsLeft[2][k] + sumsLeft[3][k]);
      outRight[kLanes * n + k] = (sumsRight[0][k] + sumsRight[1][k]) + (sumsRight[2][k] + sumsRight[3][k]);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)

bool FirAvx2Available() { return __builtin_cpu_supports("avx2"); }

[[gnu::target("avx2")]] void FilterGroupsAvx2(const FirBank& bank, const float* left, const float* right,
                                              int64_t origin, int64_t firstGroup, int64_t groups,
                                              float* outLeft, float* outRight) {
  for (int64_t n = 0; n < groups; ++n) {
    const int64_t group = firstGroup + n;
    const int64_t first = GroupFirstInput(bank, group) - origin;
    const float* const l = left + first;
    const float* const r = right + first;
    const float* c = bank.coefficients.data() +
                     static_cast<size_t>(group % bank.patterns) * static_cast<size_t>(bank.taps) * kLanes;
    __m256 sumsLeft[kSums];
    __m256 sumsRight[kSums];
    for (int s = 0; s < kSums; ++s) sumsLeft[s] = sumsRight[s] = _mm256_setzero_ps();
    for (int tap = 0; tap < bank.taps; tap += kSums, c += kSums * kLanes) {
      for (int s = 0; s < kSums; ++s) {
        const __m256 weights = _mm256_loadu_ps(c + s * kLanes);
        sumsLeft[s] = _mm256_add_ps(sumsLeft[s], _mm256_mul_ps(weights, _mm256_loadu_ps(l + tap + s)));
        sumsRight[s] = _mm256_add_ps(sumsRight[s], _mm256_mul_ps(weights, _mm256_loadu_ps(r + tap + s)));
      }
    }
    _mm256_storeu_ps(outLeft + kLanes * n, _mm256_add_ps(_mm256_add_ps(sumsLeft[0], sumsLeft[1]),
                                                         _mm256_add_ps(sumsLeft[2], sumsLeft[3])));
    _mm256_storeu_ps(outRight + kLanes * n, _mm256_add_ps(_mm256_add_ps(sumsRight[0], sumsRight[1]),
                                                          _mm256_add_ps(sumsRight[2], sumsRight[3])));
  }
}

#else

bool FirAvx2Available() { return false; }

void FilterGroupsAvx2(const FirBank& bank, const float* left, const float* right, int64_t origin,
                      int64_t firstGroup, int64_t groups, float* outLeft, float* outRight) {
  FilterGroupsPlain(bank, left, right, origin, firstGroup, groups, outLeft, outRight);
}

#endif

}  // namespace zorvan::frontend
