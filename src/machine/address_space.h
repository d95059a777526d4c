#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "machine/zeroed_bytes.h"

namespace zorvan::machine {

// A real-mode far address.
struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }
  friend constexpr bool operator==(FarPointer, FarPointer) = default;
};

inline constexpr uint32_t kAddressSpaceBytes = 0x100000;
inline constexpr uint32_t kAddressMask = kAddressSpaceBytes - 1;

// The 1 MB real-mode address space. Addresses wrap at 1 MB as they do with the A20 line off,
// so no segment:offset pair can reach outside it.
class AddressSpace {
 public:
  AddressSpace() : bytes_(kAddressSpaceBytes) {}

  uint8_t Read8(uint32_t linear) const { return bytes_[linear & kAddressMask]; }
  void Write8(uint32_t linear, uint8_t value) { bytes_[linear & kAddressMask] = value; }
  uint16_t Read16(uint32_t linear) const {
    return static_cast<uint16_t>(Read8(linear) | (Read8(linear + 1) << 8));
  }
  void Write16(uint32_t linear, uint16_t value) {
    Write8(linear, static_cast<uint8_t>(value));
    Write8(linear + 1, static_cast<uint8_t>(value >> 8));
  }

  uint8_t Read8(FarPointer at) const { return Read8(at.Linear()); }
  void Write8(FarPointer at, uint8_t value) { Write8(at.Linear(), value); }
  uint16_t Read16(FarPointer at) const { return Read16(at.Linear()); }
  void Write16(FarPointer at, uint16_t value) { Write16(at.Linear(), value); }

  // Block copies wrap at 1 MB like single accesses.
  void CopyIn(uint32_t linear, std::span<const uint8_t> source);
  void CopyOut(uint32_t linear, std::span<uint8_t> destination) const;
  void Fill(uint32_t linear, uint32_t count, uint8_t value);

  // Direct view of a region that does not wrap (video memory, a DMA buffer). The caller keeps
  // within `count` bytes; `count` is clamped so the view never leaves the address space.
  std::span<uint8_t> View(uint32_t linear, uint32_t count);
  std::span<const uint8_t> View(uint32_t linear, uint32_t count) const;

 private:
  ZeroedBytes bytes_;
};

}  // namespace zorvan::machine
