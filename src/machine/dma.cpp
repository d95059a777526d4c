#include "machine/dma.h"

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

// Page register port of each channel (channel 4's is unused: it cascades the first controller).
constexpr std::array<uint16_t, 8> kPagePorts = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

constexpr uint8_t kTransferRead = 2;  // memory to device
constexpr uint8_t kAutoInitialise = 0x10;
constexpr uint8_t kAddressDown = 0x20;

}  // namespace

DmaController::DmaController(Machine& machine) : machine_(machine) {
  machine.Bus().Attach(*this, 0x00, 0x0F);
  machine.Bus().Attach(*this, 0x81, 0x8F);
  machine.Bus().Attach(*this, 0xC0, 0xDF);
}

int DmaController::PageChannel(uint16_t port) {
  for (int channel = 0; channel < 8; ++channel) {
    if (kPagePorts[channel] == port) return channel;
  }
  return -1;
}

uint8_t DmaController::Read8(uint16_t port) {
  if (port < 0x10) return ReadChipRegister(0, port);
  if (port >= 0xC0) return ReadChipRegister(1, (port - 0xC0) >> 1);
  const int channel = PageChannel(port);
  return channel < 0 ? 0xFF : channels_[channel].page;
}

void DmaController::Write8(uint16_t port, uint8_t value) {
  if (port < 0x10) {
    WriteChipRegister(0, port, value);
  } else if (port >= 0xC0) {
    WriteChipRegister(1, (port - 0xC0) >> 1, value);
  } else if (const int channel = PageChannel(port); channel >= 0) {
    channels_[channel].page = value;
  }
}

uint8_t DmaController::ReadChipRegister(int chipIndex, int reg) {
  Chip& chip = chips_[chipIndex];
  if (reg < 8) {
    const Channel& channel = channels_[chipIndex * 4 + (reg >> 1)];
    const uint16_t word = (reg & 1) ? channel.count : channel.address;
    const bool high = chip.flipFlopHigh;
    chip.flipFlopHigh = !chip.flipFlopHigh;
    return static_cast<uint8_t>(high ? word >> 8 : word);
  }
  if (reg == 8) {  // status: terminal counts (cleared by the read) and raised requests
    uint8_t requests = 0;
    for (int i = 0; i < 4; ++i) {
      if (channels_[chipIndex * 4 + i].requested) requests |= static_cast<uint8_t>(0x10 << i);
    }
    const uint8_t status = static_cast<uint8_t>(chip.status | requests);
    chip.status = 0;
    return status;
  }
  if (reg == 0x0F) {
    uint8_t masks = 0;
    for (int i = 0; i < 4; ++i) {
      if (channels_[chipIndex * 4 + i].masked) masks |= static_cast<uint8_t>(1 << i);
    }
    return masks;
  }
  return 0xFF;
}

void DmaController::WriteChipRegister(int chipIndex, int reg, uint8_t value) {
  Chip& chip = chips_[chipIndex];
  const int first = chipIndex * 4;
  if (reg < 8) {
    Channel& channel = channels_[first + (reg >> 1)];
    uint16_t& base = (reg & 1) ? channel.baseCount : channel.baseAddress;
    base = chip.flipFlopHigh ? static_cast<uint16_t>((base & 0x00FF) | (value << 8))
                             : static_cast<uint16_t>((base & 0xFF00) | value);
    ((reg & 1) ? channel.count : channel.address) = base;
    chip.flipFlopHigh = !chip.flipFlopHigh;
    return;
  }
  switch (reg) {
    case 0x0A:  // single mask
      SetMask(first + (value & 3), (value & 4) != 0);
      return;
    case 0x0B:  // mode
      channels_[first + (value & 3)].mode = value;
      return;
    case 0x0C:  // clear the byte flip-flop
      chip.flipFlopHigh = false;
      return;
    case 0x0D:
      MasterClear(chipIndex);
      return;
    case 0x0E:  // clear all masks
      for (int i = 0; i < 4; ++i) SetMask(first + i, false);
      return;
    case 0x0F:  // write all masks
      for (int i = 0; i < 4; ++i) SetMask(first + i, (value >> i) & 1);
      return;
    default:  // command and software request registers: nothing to model
      return;
  }
}

void DmaController::MasterClear(int chipIndex) {
  chips_[chipIndex] = Chip{};
  for (int i = 0; i < 4; ++i) channels_[chipIndex * 4 + i].masked = true;
}

void DmaController::SetMask(int channel, bool masked) {
  channels_[channel].masked = masked;
  if (!masked) Service(channel);
}

void DmaController::RaiseRequest(int channel, DmaClient& client) {
  Channel& state = channels_[channel & 7];
  state.requested = true;
  state.client = &client;
  Service(channel & 7);
}

void DmaController::DropRequest(int channel) {
  channels_[channel & 7].requested = false;
  channels_[channel & 7].client = nullptr;
}

void DmaController::Service(int channel) {
  Channel& state = channels_[channel];
  // A device pulling from inside its service routine must not be called again from there.
  if (servicing_ || !state.requested || state.masked || state.client == nullptr) return;
  servicing_ = true;
  state.client->ServiceDma(channel);
  servicing_ = false;
}

bool DmaController::TerminalCountReached(int channel) const {
  return (chips_[(channel & 7) >> 2].status >> (channel & 3)) & 1;
}

std::optional<DmaController::Unit> DmaController::PullUnit(int channel) {
  Channel& state = channels_[channel & 7];
  if (state.masked || ((state.mode >> 2) & 3) != kTransferRead) return std::nullopt;
  const bool wide = (channel & 4) != 0;
  uint16_t value = 0;
  if (wide) {
    const uint32_t linear = (uint32_t{state.page & 0xFEu} << 16) | (uint32_t{state.address} << 1);
    value = machine_.Memory().Read16(linear);
  } else {
    value = machine_.Memory().Read8((uint32_t{state.page} << 16) | state.address);
  }
  state.address = static_cast<uint16_t>((state.mode & kAddressDown) ? state.address - 1 : state.address + 1);
  const bool terminalCount = state.count-- == 0;
  if (terminalCount) {
    chips_[(channel & 7) >> 2].status |= static_cast<uint8_t>(1 << (channel & 3));
    if (state.mode & kAutoInitialise) {
      state.address = state.baseAddress;
      state.count = state.baseCount;
    } else {
      state.masked = true;
    }
  }
  return Unit{value, terminalCount};
}

}  // namespace zorvan::machine
