#include "machine/pic.h"

namespace zorvan::machine {

Pic::Pic() {
  chips_[0].vectorBase = 0x08;
  chips_[1].vectorBase = 0x70;
  // As the BIOS leaves them: timer, keyboard and cascade open on the master; on the slave only
  // line 9, where the bus's IRQ 2 arrives, which the BIOS hands on to vector 0Ah.
  chips_[0].mask = 0xB8;
  chips_[1].mask = 0xFD;
}

uint8_t Pic::MasterRequests() const {
  return BestRequest(chips_[1], 0) >= 0 ? uint8_t{1u << kCascadeLine} : uint8_t{0};
}

std::optional<uint8_t> Pic::AcknowledgeAny() {
  Chip& master = chips_[0];
  const int line = BestRequest(master, MasterRequests());
  if (line < 0) return std::nullopt;
  master.inService |= static_cast<uint8_t>(1u << line);
  master.request &= static_cast<uint8_t>(~(1u << line));
  if (line != kCascadeLine) return static_cast<uint8_t>(master.vectorBase + line);
  Chip& slave = chips_[1];
  const int slaveLine = BestRequest(slave, 0);
  // Line 2 raised on the master itself, with nothing on the slave: the slave answers with its
  // spurious vector, line 7's, and puts nothing in service.
  if (slaveLine < 0) return static_cast<uint8_t>(slave.vectorBase + 7);
  slave.inService |= static_cast<uint8_t>(1u << slaveLine);
  slave.request &= static_cast<uint8_t>(~(1u << slaveLine));
  return static_cast<uint8_t>(slave.vectorBase + slaveLine);
}

uint8_t Pic::Read8(uint16_t port) {
  const Chip& chip = chips_[(port & 0x80) ? 1 : 0];
  if (port & 1) return chip.mask;
  return chip.readInService ? chip.inService : chip.request;
}

void Pic::WriteOther(Chip& chip, uint16_t port, uint8_t value) {
  if (port & 1) {
    WriteData(chip, value);
  } else {
    WriteCommand(chip, value);
  }
}

void Pic::WriteCommand(Chip& chip, uint8_t value) {
  if (value & 0x10) {  // ICW1: start of initialisation
    chip = Chip{.vectorBase = chip.vectorBase, .initStep = 2, .expectIcw4 = (value & 1) != 0};
    return;
  }
  if (value & 0x08) {  // OCW3
    if (value & 0x02) chip.readInService = (value & 0x01) != 0;
    return;
  }
  // OCW2: end of interrupt
  const uint8_t command = value >> 5;
  if (command == 0b001) {  // non-specific: the highest-priority line in service, its lowest bit
    chip.inService &= static_cast<uint8_t>(chip.inService - 1);
  } else if (command == 0b011) {  // specific
    chip.inService &= static_cast<uint8_t>(~(1u << (value & 7)));
  }
}

void Pic::WriteData(Chip& chip, uint8_t value) {
  switch (chip.initStep) {
    case 2:
      chip.vectorBase = value & 0xF8;
      chip.initStep = 3;
      return;
    case 3:
      chip.initStep = chip.expectIcw4 ? 4 : 0;
      return;
    case 4:
      chip.initStep = 0;
      return;
    default:
      chip.mask = value;
  }
}

}  // namespace zorvan::machine
