#pragma once

// The compressed sample formats of IT 2.14 and 2.15. Compressed data comes in blocks, each a
// 16-bit byte count followed by a bit stream (lowest bit first) of variable-width values; every
// block starts afresh and decodes at most 32768 8-bit or 16384 16-bit samples. The values are
// deltas (2.14) or deltas of deltas (2.15).

#include <cstdint>
#include <span>

namespace zorvan::player {

inline constexpr uint32_t kItBlockSamples8 = 0x8000;
inline constexpr uint32_t kItBlockSamples16 = 0x4000;

struct ItBlockResult {
  uint32_t samples = 0;  // samples written to the output
  bool intact = true;    // false: the stream ran out or named a width the format has not
};

// Decodes one block's bit stream into `output`: one byte a sample (signed 8-bit) or two
// (signed 16-bit, little-endian), at most `output.size()` bytes. What the stream does not give
// stays as it was; nothing outside the two spans is touched.
ItBlockResult DecodeItBlock(std::span<const uint8_t> stream, bool wide, bool doubleDelta,
                            std::span<uint8_t> output);

}  // namespace zorvan::player
