#include "player/loader/it_sample_codec.h"

namespace zorvan::player {

namespace {

// Bits of a block's stream, lowest bit of each byte first. Past the end it yields zeros and says
// so.
class BitStream {
 public:
  explicit BitStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint32_t Read(unsigned width) {
    uint32_t value = 0;
    for (unsigned k = 0; k < width; ++k, ++bit_) {
      const uint64_t byte = bit_ >> 3;
      if (byte >= bytes_.size()) {
        exhausted_ = true;
        return value;
      }
      value |= uint32_t{(bytes_[byte] >> (bit_ & 7)) & 1u} << k;
    }
    return value;
  }
  bool Exhausted() const { return exhausted_; }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t bit_ = 0;
  bool exhausted_ = false;
};

// The widths and escapes of the two sample sizes: values are at most `maxWidth` bits wide; a
// narrow width (below 7) escapes with its top bit alone set and `escapeBits` bits of new width,
// a middle width with a value in a window of 2 × `halfWindow` just below its largest, the widest
// with its top bit set.
struct Widths {
  unsigned maxWidth;    // 9 or 17
  unsigned escapeBits;  // 3 or 4
  uint32_t halfWindow;  // 4 or 8
  unsigned sampleBits;  // 8 or 16
};

constexpr Widths kWidths8{9, 3, 4, 8};
constexpr Widths kWidths16{17, 4, 8, 16};

// A width the value asks for instead of being a sample; 0 when it is a sample, kBroken when
// the escape names no width the format has or the stream ran out inside it.
constexpr unsigned kBroken = 0xFF;

unsigned NewWidth(BitStream& bits, const Widths& w, unsigned width, uint32_t value) {
  unsigned next = 0;
  if (width < 7) {
    if (value != 1u << (width - 1)) return 0;
    next = bits.Read(w.escapeBits) + 1;
    if (bits.Exhausted()) return kBroken;
  } else if (width < w.maxWidth) {
    const uint32_t border = ((1u << w.sampleBits) - 1) >> (w.maxWidth - width);
    const uint32_t low = border - w.halfWindow;
    if (value <= low || value > low + 2 * w.halfWindow) return 0;
    next = value - low;
  } else {
    if ((value & (1u << w.sampleBits)) == 0) return 0;
    next = (value + 1) & 0xFF;
    return next == 0 || next > w.maxWidth ? kBroken : next;
  }
  return next < width ? next : next + 1;
}

}  // namespace

ItBlockResult DecodeItBlock(std::span<const uint8_t> stream, bool wide, bool doubleDelta,
                            std::span<uint8_t> output) {
  const Widths& w = wide ? kWidths16 : kWidths8;
  const size_t bytesPerSample = wide ? 2 : 1;
  const uint32_t capacity = static_cast<uint32_t>(output.size() / bytesPerSample);
  BitStream bits(stream);
  ItBlockResult result;
  unsigned width = w.maxWidth;
  // The sums wrap as the sample's bits do: only their low 8 or 16 bits are ever kept.
  uint32_t delta = 0, deltaOfDelta = 0;
  while (result.samples < capacity) {
    const uint32_t value = bits.Read(width);
    if (bits.Exhausted()) {
      result.intact = false;
      break;
    }
    const unsigned next = NewWidth(bits, w, width, value);
    if (next == kBroken) {
      result.intact = false;
      break;
    }
    if (next != 0) {
      width = next;
      continue;
    }
    // A sample: the value's low bits, sign-extended from the width when narrower than a sample.
    const unsigned valueBits = width < w.sampleBits ? width : w.sampleBits;
    const uint32_t sign = 1u << (valueBits - 1);
    const uint32_t low = value & ((1u << valueBits) - 1);
    const uint32_t step = (low ^ sign) - sign;  // sign-extended, modulo 2^32
    delta += step;
    deltaOfDelta += delta;
    const uint32_t sample = doubleDelta ? deltaOfDelta : delta;
    output[result.samples * bytesPerSample] = static_cast<uint8_t>(sample);
    if (wide) output[result.samples * bytesPerSample + 1] = static_cast<uint8_t>(sample >> 8);
    ++result.samples;
  }
  return result;
}

}  // namespace zorvan::player
