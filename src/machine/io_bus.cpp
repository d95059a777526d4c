#include "machine/io_bus.h"

#include <new>

namespace zorvan::machine {

uint16_t IoDevice::Read16(uint16_t port) {
  const uint16_t low = Read8(port);
  return static_cast<uint16_t>(low | (Read8(static_cast<uint16_t>(port + 1)) << 8));
}

void IoDevice::Write16(uint16_t port, uint16_t value) {
  Write8(port, static_cast<uint8_t>(value));
  Write8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void IoBus::Append(uint16_t port, uint16_t value, uint8_t width, BusDirection direction) {
  recording_->push_back({clock_.now, port, value, width, direction});
}

IoBus::PortOwner* IoBus::NoOwners() {
  // All-zero bytes are null pointers here, and calloc's block holds the records it is used as.
  auto* owners = static_cast<PortOwner*>(std::calloc(kPorts, sizeof(PortOwner)));
  if (owners == nullptr) throw std::bad_alloc();
  return owners;
}

void IoBus::Attach(IoDevice& device, uint16_t first, uint16_t last) {
  for (uint32_t port = first; port <= last; ++port) owners_.get()[port].device = &device;
}

void IoBus::Detach(uint16_t first, uint16_t last) {
  for (uint32_t port = first; port <= last; ++port) owners_.get()[port].device = nullptr;
}

}  // namespace zorvan::machine
