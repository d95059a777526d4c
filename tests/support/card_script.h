#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/io_bus.h"

namespace zorvan::test {

// One expected port access. Reads match whatever value the bus returned.
struct ExpectedAccess {
  uint16_t port;
  uint16_t value;
  uint8_t width;
  machine::BusDirection direction;
};

// Builds the access sequence a driver routine should produce, in the card's own terms (offsets
// from the base port, register writes as select + data), for comparison with a recording bus.
class CardScript {
 public:
  explicit CardScript(uint16_t basePort) : base_(basePort) {}

  CardScript& Out8(uint16_t offset, uint8_t value);
  CardScript& Out16(uint16_t offset, uint16_t value);
  CardScript& In8(uint16_t offset);
  // Ports outside the card (PIC, PIT, DMA controller), at their absolute addresses.
  CardScript& PortOut8(uint16_t port, uint8_t value);
  CardScript& PortIn8(uint16_t port);
  CardScript& Reg8(uint8_t reg, uint8_t value);    // P+103h <- reg; P+105h <- value
  CardScript& Reg16(uint8_t reg, uint16_t value);  // P+103h <- reg; P+104h <- value (16-bit)
  CardScript& ReadReg8(uint8_t reg);               // P+103h <- reg; read P+105h
  CardScript& Delay(int reads);                    // reads of P+0
  CardScript& Voice(uint8_t voice);                // P+102h <- voice
  CardScript& Append(const CardScript& other);

  const std::vector<ExpectedAccess>& Accesses() const { return accesses_; }

 private:
  uint16_t base_;
  std::vector<ExpectedAccess> accesses_;
};

// Empty when the log matches the script; otherwise a readable account of the first difference
// with the accesses around it.
std::string CompareAccesses(const std::vector<machine::BusAccess>& log, const CardScript& script);

}  // namespace zorvan::test
