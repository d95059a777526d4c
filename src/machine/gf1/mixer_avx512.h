#pragma once

#include <cstdint>

namespace zorvan::machine::gf1 {

// Whether this processor runs the AVX-512 form of the mixer's inner loop (it needs the byte
// permutes as well as the 512-bit integer operations).
bool Avx512Available();

// As MixGroupsAvx2, the same sums: 8-bit data with a step of at most two samples and fixed gains
// goes sixteen frames at a time (a pair of groups; an odd last group and every other run go
// through the AVX2 form).
template <bool kWide>
int32_t MixGroupsAvx512(const uint8_t* dram, int64_t* mix, int groups, int32_t position, int32_t delta,
                        int64_t left, int64_t right, const int32_t* ramp, int& mixed);

}  // namespace zorvan::machine::gf1
