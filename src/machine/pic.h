#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "machine/device.h"

namespace zorvan::machine {

// The two cascaded 8259 interrupt controllers of an AT: the master at 20h/21h with lines 0-7 on
// vectors 08h-0Fh, the slave at A0h/A1h with lines 8-15 on vectors 70h-77h, cascaded on line 2.
// Edge-triggered, fixed priority (line 0 highest; the slave's lines rank at line 2's place),
// non-specific and specific end of interrupt, the OCW3 register read select and the ICW1-ICW4
// initialisation sequence.
class Pic final : public IoDevice {
 public:
  Pic();

  // A device asserts or drops its interrupt line (0-15). A request is latched on the rising edge
  // and withdrawn again if the line drops before the processor takes it.
  void RaiseLine(int line) {
    Chip& chip = chips_[line >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (line & 7));
    if ((chip.lineLevel & bit) == 0) chip.request |= bit;
    chip.lineLevel |= bit;
  }
  void LowerLine(int line) {
    Chip& chip = chips_[line >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (line & 7));
    chip.lineLevel &= static_cast<uint8_t>(~bit);
    chip.request &= static_cast<uint8_t>(~bit);
  }

  // False when no line has a request at all: the cheap test before Acknowledge.
  bool AnyRequest() const { return (chips_[0].request | chips_[1].request) != 0; }
  // The processor's interrupt acknowledge: moves the best request into service and returns its
  // vector number; nothing when there is no request to take.
  // Inline for the usual case, a master line's request with nothing on the slave.
  std::optional<uint8_t> Acknowledge() {
    Chip& master = chips_[0];
    const int line = chips_[1].request == 0 ? BestRequest(master, 0) : -1;
    if (line < 0 || line == kCascadeLine) return AcknowledgeAny();
    master.inService |= static_cast<uint8_t>(1u << line);
    master.request &= static_cast<uint8_t>(~(1u << line));
    return static_cast<uint8_t>(master.vectorBase + line);
  }

  uint8_t Read8(uint16_t port) override;
  // Inline for the end of interrupt that every handler writes.
  void Write8(uint16_t port, uint8_t value) override {
    Chip& chip = chips_[(port & 0x80) ? 1 : 0];
    if ((port & 1) == 0 && value == kNonSpecificEoi) {
      chip.inService &= static_cast<uint8_t>(chip.inService - 1);  // the highest priority in service
      return;
    }
    WriteOther(chip, port, value);
  }

  uint16_t MaskBits() const { return static_cast<uint16_t>(chips_[0].mask | (chips_[1].mask << 8)); }
  uint16_t InServiceBits() const {
    return static_cast<uint16_t>(chips_[0].inService | (chips_[1].inService << 8));
  }

 private:
  struct Chip {
    uint8_t request = 0;    // IRR
    uint8_t inService = 0;  // ISR
    uint8_t mask = 0;       // IMR
    uint8_t lineLevel = 0;  // the input lines as devices drive them
    uint8_t vectorBase = 0;
    uint8_t initStep = 0;  // 0 = operating; 2..4 = the next ICW expected
    bool expectIcw4 = false;
    bool readInService = false;
  };

  static constexpr int kCascadeLine = 2;
  static constexpr uint8_t kNonSpecificEoi = 0x20;

  // The highest-priority line of `chip` that may interrupt now, or -1.
  static int BestRequest(const Chip& chip, uint8_t extraRequests) {
    const unsigned candidates = (chip.request | extraRequests) & ~unsigned{chip.mask} & 0xFFu;
    // Only lines above the highest-priority line in service (every line when none is) may
    // interrupt.
    const unsigned inService = chip.inService;
    const unsigned open = candidates & ((inService & (0u - inService)) - 1);
    return open != 0 ? std::countr_zero(open) : -1;
  }
  std::optional<uint8_t> AcknowledgeAny();
  void WriteOther(Chip& chip, uint16_t port, uint8_t value);
  uint8_t MasterRequests() const;
  void WriteCommand(Chip& chip, uint8_t value);
  void WriteData(Chip& chip, uint8_t value);

  Chip chips_[2];
};

}  // namespace zorvan::machine
