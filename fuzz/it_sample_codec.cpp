// Feeds arbitrary bytes to the decoder of IT's compressed samples as one block's stream: whatever
// they are, it must stay within its output and report a stream it could not read to the end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "player/loader/it_sample_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the form and how much output the block may fill.
  const bool wide = data[0] & 1;
  const bool doubleDelta = data[0] & 2;
  static constexpr size_t kMost = 2 * zorvan::player::kItBlockSamples16;
  std::array<uint8_t, kMost> output{};
  const size_t room = (size_t{data[0]} * 257u) % (kMost + 1);
  const auto result = zorvan::player::DecodeItBlock(std::span(data + 1, size - 1), wide, doubleDelta,
                                                    std::span(output.data(), room));
  if (result.samples * (wide ? 2u : 1u) > room) __builtin_trap();
  return 0;
}
