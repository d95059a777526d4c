#include "machine/address_space.h"

#include <algorithm>

namespace zorvan::machine {

void AddressSpace::CopyIn(uint32_t linear, std::span<const uint8_t> source) {
  for (size_t done = 0; done < source.size();) {
    const uint32_t at = (linear + done) & kAddressMask;
    const size_t run = std::min<size_t>(source.size() - done, kAddressSpaceBytes - at);
    std::memcpy(bytes_.data() + at, source.data() + done, run);
    done += run;
  }
}

void AddressSpace::CopyOut(uint32_t linear, std::span<uint8_t> destination) const {
  for (size_t done = 0; done < destination.size();) {
    const uint32_t at = (linear + done) & kAddressMask;
    const size_t run = std::min<size_t>(destination.size() - done, kAddressSpaceBytes - at);
    std::memcpy(destination.data() + done, bytes_.data() + at, run);
    done += run;
  }
}

void AddressSpace::Fill(uint32_t linear, uint32_t count, uint8_t value) {
  for (uint32_t done = 0; done < count;) {
    const uint32_t at = (linear + done) & kAddressMask;
    const uint32_t run = std::min(count - done, kAddressSpaceBytes - at);
    std::memset(bytes_.data() + at, value, run);
    done += run;
  }
}

std::span<uint8_t> AddressSpace::View(uint32_t linear, uint32_t count) {
  const uint32_t at = linear & kAddressMask;
  return {bytes_.data() + at, std::min(count, kAddressSpaceBytes - at)};
}

std::span<const uint8_t> AddressSpace::View(uint32_t linear, uint32_t count) const {
  const uint32_t at = linear & kAddressMask;
  return {bytes_.data() + at, std::min(count, kAddressSpaceBytes - at)};
}

}  // namespace zorvan::machine
