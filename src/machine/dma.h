#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "machine/device.h"

namespace zorvan::machine {

class Machine;

// A device on a DMA channel. The controller calls it while the device's request is raised and
// the channel is unmasked; the device then pulls what it wants with DmaController::PullUnit.
class DmaClient {
 public:
  virtual ~DmaClient() = default;
  virtual void ServiceDma(int channel) = 0;
};

// The two 8237 DMA controllers of an AT. The first serves 8-bit channels 0-3 on ports 00h-0Fh,
// the second 16-bit channels 4-7 on ports C0h-DFh (every register two ports apart; channel 4 is
// the cascade). Page registers sit at 81h-8Fh. Counts are transfer units minus one: bytes on the
// first controller, words on the second, whose addresses are word addresses (the page's bit 0 is
// not used there). Status reads show the terminal-count bits and clear them.
//
// Transfers happen when a device asks: it raises its request and, while the channel is unmasked
// and programmed for memory-to-device (read) transfers, pulls units one by one until the count
// runs out. At terminal count the channel masks itself unless auto-initialise is set, in which
// case address and count reload from their base values.
class DmaController final : public IoDevice {
 public:
  explicit DmaController(Machine& machine);

  uint8_t Read8(uint16_t port) override;
  void Write8(uint16_t port, uint8_t value) override;

  // The device side of channel 0-7.
  void RaiseRequest(int channel, DmaClient& client);
  void DropRequest(int channel);
  // One unit (a byte on channels 0-3, a word on 4-7) read from memory for the device, or nothing
  // when the channel is masked (as it is after a terminal count without auto-initialise) or not
  // programmed for memory-to-device transfers.
  struct Unit {
    uint16_t value;
    bool terminalCount;  // this was the last unit of the count
  };
  std::optional<Unit> PullUnit(int channel);

  bool TerminalCountReached(int channel) const;
  bool Masked(int channel) const { return channels_[channel & 7].masked; }

 private:
  struct Channel {
    uint16_t baseAddress = 0;
    uint16_t address = 0;
    uint16_t baseCount = 0;
    uint16_t count = 0;
    uint8_t page = 0;
    uint8_t mode = 0;  // bits 1-0 channel, 3-2 type (1 write, 2 read), 4 auto-init, 5 down, 7-6 mode
    bool masked = true;
    bool requested = false;
    DmaClient* client = nullptr;
  };
  struct Chip {
    bool flipFlopHigh = false;
    uint8_t status = 0;  // bits 0-3 terminal count per channel
  };

  static int PageChannel(uint16_t port);
  void WriteChipRegister(int chipIndex, int reg, uint8_t value);
  uint8_t ReadChipRegister(int chipIndex, int reg);
  void SetMask(int channel, bool masked);
  void MasterClear(int chipIndex);
  // Lets a device with a raised request pull while the channel is open.
  void Service(int channel);

  Machine& machine_;
  std::array<Channel, 8> channels_{};
  std::array<Chip, 2> chips_{};
  bool servicing_ = false;
};

}  // namespace zorvan::machine
