#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  IoDevice* OwnerOf(uint16_t port) const { return owners_.get()[port].device; }

  uint8_t Read8(uint16_t port) {
    if (IoDevice* device = OwnerOf(port)) return Read8(*device, port);
    Record(port, 0xFF, 8, BusDirection::kRead);
    return 0xFF;
  }
  void Write8(uint16_t port, uint8_t value) {
    if (IoDevice* device = OwnerOf(port)) return Write8(*device, port, value);
    Record(port, value, 8, BusDirection::kWrite);
  }
  uint16_t Read16(uint16_t port) {
    if (IoDevice* device = OwnerOf(port)) return Read16(*device, port);
    Record(port, 0xFFFF, 16, BusDirection::kRead);
    return 0xFFFF;
  }
  void Write16(uint16_t port, uint16_t value) {
    if (IoDevice* device = OwnerOf(port)) return Write16(*device, port, value);
    Record(port, value, 16, BusDirection::kWrite);
  }

  // The same accesses to the port's owner, which the caller has looked up. Where the caller
  // knows the owner's final type, the device's calls are direct and its AdvanceTo inlines (to
  // nothing for a device without one): the machine's path to its busiest ports.
  template <std::derived_from<IoDevice> Device>
  uint8_t Read8(Device& device, uint16_t port) {
    device.AdvanceTo(clock_.now);
    const uint8_t value = device.Read8(port);
    Record(port, value, 8, BusDirection::kRead);
    return value;
  }
  template <std::derived_from<IoDevice> Device>
  void Write8(Device& device, uint16_t port, uint8_t value) {
    Record(port, value, 8, BusDirection::kWrite);
    device.AdvanceTo(clock_.now);
    device.Write8(port, value);
  }
  template <std::derived_from<IoDevice> Device>
  uint16_t Read16(Device& device, uint16_t port) {
    device.AdvanceTo(clock_.now);
    const uint16_t value = device.Read16(port);
    Record(port, value, 16, BusDirection::kRead);
    return value;
  }
  template <std::derived_from<IoDevice> Device>
  void Write16(Device& device, uint16_t port, uint16_t value) {
    Record(port, value, 16, BusDirection::kWrite);
    device.AdvanceTo(clock_.now);
    device.Write16(port, value);
  }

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
  // The owner of every port, found with one load. Zero pages from calloc: the host provides
  // only the few pages where a device sits.
  struct PortOwner {
    IoDevice* device;
  };
  struct Free {
    void operator()(PortOwner* owners) const { std::free(owners); }
  };
  static constexpr size_t kPorts = 65536;
  static PortOwner* NoOwners();
  std::unique_ptr<PortOwner, Free> owners_{NoOwners()};
  std::vector<BusAccess>* recording_ = nullptr;
};

}  // namespace zorvan::machine
