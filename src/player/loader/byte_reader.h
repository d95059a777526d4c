#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvan::player {

// Reads little- and big-endian fields from a buffer of file bytes. It never reaches outside the
// buffer: past its end every read yields zeros, and AtEnd() tells the caller that it got there.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes, size_t position = 0)
      : bytes_(bytes), position_(position) {}

  size_t Position() const { return position_; }
  size_t Size() const { return bytes_.size(); }
  bool AtEnd() const { return position_ >= bytes_.size(); }
  void Seek(size_t position) { position_ = position; }
  void Skip(size_t count) { position_ += std::min(count, bytes_.size()); }

  uint8_t U8() {
    const uint8_t value = position_ < bytes_.size() ? bytes_[position_] : 0;
    ++position_;
    return value;
  }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | (U8() << 8));
  }
  uint16_t U16Be() {
    const uint16_t high = U8();
    return static_cast<uint16_t>((high << 8) | U8());
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (uint32_t{U16()} << 16);
  }

  // Field readers at a fixed offset, leaving the position where it was.
  uint8_t U8At(size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  uint16_t U16At(size_t at) const { return static_cast<uint16_t>(U8At(at) | (U8At(at + 1) << 8)); }
  uint16_t U16BeAt(size_t at) const { return static_cast<uint16_t>((U8At(at) << 8) | U8At(at + 1)); }
  uint32_t U32At(size_t at) const { return U16At(at) | (uint32_t{U16At(at + 2)} << 16); }

  // Copies `destination.size()` bytes from `at`, zero past the end.
  void CopyAt(size_t at, std::span<uint8_t> destination) const {
    for (size_t i = 0; i < destination.size(); ++i) destination[i] = U8At(at + i);
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_;
};

}  // namespace zorvan::player
