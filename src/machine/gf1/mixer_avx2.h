#pragma once

#include <cstdint>

namespace zorvan::machine::gf1 {

// Whether this processor runs the AVX2 form of the mixer's inner loop.
bool Avx2Available();

// The AVX2 form of a run's inner loop, eight frames at a time: `groups` × 8 frames of one voice
// added into `mix` from `position` on, `delta` per frame, the same sums bit for bit as the plain
// loop. The gains are `left` and `right` for every frame, or where `ramp` is not null each
// frame's own pair from it (left, right, left, …), as a volume ramp steps. Returns the address
// after them. `dram` needs 64 readable bytes after any address of the run. 16-bit data must not
// cross a 256 KB bank inside a group; such a group is left to the plain loop (the return is then
// short: `mixed` says how many groups were done).
template <bool kWide>
int32_t MixGroupsAvx2(const uint8_t* dram, int64_t* mix, int groups, int32_t position, int32_t delta,
                      int64_t left, int64_t right, const int32_t* ramp, int& mixed);

}  // namespace zorvan::machine::gf1
