#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "machine/clock.h"
#include "machine/device.h"

namespace zorvan::machine {

enum class BusDirection : uint8_t { kRead, kWrite };

// One port access as tests see it on the recording bus.
struct BusAccess {
  TimeNs timeNs;
  uint16_t port;
  uint16_t value;
  uint8_t width;  // 8 or 16 bits
  BusDirection direction;

  friend bool operator==(const BusAccess&, const BusAccess&) = default;
};

// The ISA I/O space: 65536 ports, each owned by at most one device. Unowned ports read FFh and
// swallow writes, as on a real bus with nothing behind the address.
class IoBus {
 public:
  explicit IoBus(const VirtualClock& clock) : clock_(clock) {}

  // Gives ports first..last (inclusive) to the device; a later claim replaces an earlier one.
  void Attach(IoDevice& device, uint16_t first, uint16_t last);
  void Detach(uint16_t first, uint16_t last);
  IoDevice* OwnerOf(uint16_t port) const {
    const PortPage* page = pages_[port >> 8].get();
    return page != nullptr ? (*page)[port & 0xFF] : nullptr;
  }

  uint8_t Read8(uint16_t port) {
    uint8_t value = 0xFF;
    if (IoDevice* device = OwnerOf(port)) {
      device->AdvanceTo(clock_.now);
      value = device->Read8(port);
    }
    Record(port, value, 8, BusDirection::kRead);
    return value;
  }
  void Write8(uint16_t port, uint8_t value) {
    Record(port, value, 8, BusDirection::kWrite);
    if (IoDevice* device = OwnerOf(port)) {
      device->AdvanceTo(clock_.now);
      device->Write8(port, value);
    }
  }
  uint16_t Read16(uint16_t port);
  void Write16(uint16_t port, uint16_t value);

  // The recording bus: while a recorder is set, every access is appended to it.
  void StartRecording(std::vector<BusAccess>* log) { recording_ = log; }
  void StopRecording() { recording_ = nullptr; }
  bool Recording() const { return recording_ != nullptr; }

 private:
  // Inline test, out-of-line append: an access that nobody records stays a few instructions.
  void Record(uint16_t port, uint16_t value, uint8_t width, BusDirection direction) {
    if (recording_ != nullptr) Append(port, value, width, direction);
  }
  void Append(uint16_t port, uint16_t value, uint8_t width, BusDirection direction);

  const VirtualClock& clock_;
  // Owners by port in pages of 256, a page only where some device sits: a PC uses a handful.
  using PortPage = std::array<IoDevice*, 256>;
  std::array<std::unique_ptr<PortPage>, 256> pages_;
  std::vector<BusAccess>* recording_ = nullptr;
};

}  // namespace zorvan::machine
