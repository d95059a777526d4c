#pragma once

#include <cstdint>
#include <span>

#include "machine/gf1/voice.h"
#include "machine/gf1/volume.h"

namespace zorvan::machine::gf1 {

// The plain loop is the reference; the AVX2 and AVX-512 ones give the same sums, faster, where the
// processor has them.
enum class MixerPath : uint8_t { kScalar, kAvx2, kAvx512 };

// Adds `frames` frames of one voice into `mix` (interleaved left/right, sample × gain with
// 2^24 as full scale) and moves the voice on: address, ends, ramp. `dram` is the card's whole
// 1 MB followed by a copy of its byte 0 and padding to 64 bytes past the last address. A stopped voice keeps sounding the sample it stopped on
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

// A level of the mix, its held level added, at 16-bit scale. 32 voices at most 2^15 × 2^24 each
// stay below 2^44, so the scaled level fits 32 bits: those are bits 24-55 of the sum, the same
// whether the shift fills with the sign or with zeros, and the logical shift vectorises.
inline int32_t OutputLevel(int64_t level) {
  return static_cast<int32_t>(static_cast<uint64_t>(level) >> kGainShift);
}

// The frames of a window's mix at 16-bit scale but not yet clipped, each stretch with its held
// level, and the mix cleared for the next window.
void WindowToLevels(int64_t* mix, std::span<const HeldStretch> stretches, int32_t* out);

}  // namespace zorvan::machine::gf1
