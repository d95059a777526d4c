#pragma once

// The kinds of MOD file: the tag at 1080 that names the channel count and the tracker, or no tag
// at all for the 15-sample files of the first trackers.

#include <cstddef>
#include <cstdint>

#include "player/loader/byte_reader.h"

namespace zorvan::player {

struct ModVariant {
  uint8_t channels = 0;  // 0 = not a MOD the model holds
  uint8_t samples = 31;  // sample headers after the title: 31, or 15 without a tag
  // An 8-channel pattern stored as two 4-channel patterns side by side (channels 0-3, then 4-7),
  // the order list counting the 4-channel halves.
  bool pairedPatterns = false;

  // Header layout, offsets from the module's start.
  size_t SongLengthAt() const { return 20 + 30 * size_t{samples}; }
  size_t OrdersAt() const { return SongLengthAt() + 2; }
  uint32_t PatternDataAt() const { return static_cast<uint32_t>(OrdersAt() + 128 + (samples == 31 ? 4 : 0)); }
};

// The variant the tag at 1080 names; channels 0 when it names none the model holds.
ModVariant TaggedModVariant(const ByteReader& header);
// The variant the loader reads a recognised MOD as: its tag's, or the 15-sample kind.
ModVariant ModVariantOf(const ByteReader& header);

}  // namespace zorvan::player
