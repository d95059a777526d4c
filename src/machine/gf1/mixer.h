#pragma once

#include <cstdint>

#include "machine/gf1/voice.h"

namespace zorvan::machine::gf1 {

// The plain loop is the reference; the AVX2 and AVX-512 ones give the same sums, faster, where the
// processor has them.
enum class MixerPath : uint8_t { kScalar, kAvx2, kAvx512 };

// Adds `frames` frames of one voice into `mix` (interleaved left/right, sample × gain with
// 2^24 as full scale) and moves the voice on: address, ends, ramp. `dram` is the card's whole
// 1 MB followed by a copy of its byte 0 and padding to 32 bytes past the last address. A stopped voice keeps sounding the sample it stopped on
// at its volume, as the card does; a voice muted on both sides costs only its address arithmetic.
void MixVoice(Gf1Voice& voice, const uint8_t* dram, int64_t* mix, int frames, MixerPath path);

// A voice that neither runs nor ramps adds one constant level to every frame: the sample it
// stopped on at its volume. Adds that level to `left` and `right` (same scale as `mix`) and
// returns true; returns false, adding nothing, for a voice that moves.
bool AddHeldLevel(const Gf1Voice& voice, const uint8_t* dram, int64_t& left, int64_t& right);

// The level the held voices add (with the rounding term) to the frames of a window up to `end`,
// from where the stretch before it ended.
struct HeldStretch {
  int end;
  int64_t left;
  int64_t right;
};

}  // namespace zorvan::machine::gf1
