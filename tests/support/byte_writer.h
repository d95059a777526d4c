#pragma once

// Appends little- and big-endian fields to a byte vector, for the module builders.

#include <cstdint>
#include <string>
#include <vector>

namespace zorvan::test_support {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  size_t Size() const { return out_.size(); }
  void U8(uint32_t value) { out_.push_back(static_cast<uint8_t>(value)); }
  void U16(uint32_t value) {
    U8(value);
    U8(value >> 8);
  }
  void U16Be(uint32_t value) {
    U8(value >> 8);
    U8(value);
  }
  void U32(uint32_t value) {
    U16(value);
    U16(value >> 16);
  }
  void Text(const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  void Append(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void AlignTo16() {
    while (out_.size() % 16) U8(0);
  }
  void PutU16(size_t at, uint32_t value) {
    out_[at] = static_cast<uint8_t>(value);
    out_[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  void PutU32(size_t at, uint32_t value) {
    PutU16(at, value);
    PutU16(at + 2, value >> 16);
  }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace zorvan::test_support
