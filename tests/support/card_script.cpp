#include "support/card_script.h"

#include <algorithm>
#include <cstdio>

namespace zorvan::test {

namespace {

using machine::BusDirection;

std::string Describe(uint16_t port, uint16_t value, uint8_t width, BusDirection direction) {
  char text[64];
  if (direction == BusDirection::kRead) {
    std::snprintf(text, sizeof text, "in%u  %04Xh", unsigned{width}, unsigned{port});
  } else {
    std::snprintf(text, sizeof text, "out%u %04Xh <- %0*Xh", unsigned{width}, unsigned{port},
                  width == 16 ? 4 : 2, unsigned{value});
  }
  return text;
}

bool Matches(const machine::BusAccess& seen, const ExpectedAccess& wanted) {
  return seen.port == wanted.port && seen.width == wanted.width && seen.direction == wanted.direction &&
         (wanted.direction == BusDirection::kRead || seen.value == wanted.value);
}

}  // namespace

CardScript& CardScript::Out8(uint16_t offset, uint8_t value) {
  return PortOut8(static_cast<uint16_t>(base_ + offset), value);
}

CardScript& CardScript::Out16(uint16_t offset, uint16_t value) {
  accesses_.push_back({static_cast<uint16_t>(base_ + offset), value, 16, BusDirection::kWrite});
  return *this;
}

CardScript& CardScript::In8(uint16_t offset) { return PortIn8(static_cast<uint16_t>(base_ + offset)); }

CardScript& CardScript::PortOut8(uint16_t port, uint8_t value) {
  accesses_.push_back({port, value, 8, BusDirection::kWrite});
  return *this;
}

CardScript& CardScript::PortIn8(uint16_t port) {
  accesses_.push_back({port, 0, 8, BusDirection::kRead});
  return *this;
}

CardScript& CardScript::Reg8(uint8_t reg, uint8_t value) { return Out8(0x103, reg).Out8(0x105, value); }

CardScript& CardScript::Reg16(uint8_t reg, uint16_t value) { return Out8(0x103, reg).Out16(0x104, value); }

CardScript& CardScript::ReadReg8(uint8_t reg) { return Out8(0x103, reg).In8(0x105); }

CardScript& CardScript::Delay(int reads) {
  for (int i = 0; i < reads; ++i) In8(0);
  return *this;
}

CardScript& CardScript::Voice(uint8_t voice) { return Out8(0x102, voice); }

CardScript& CardScript::Append(const CardScript& other) {
  accesses_.insert(accesses_.end(), other.accesses_.begin(), other.accesses_.end());
  return *this;
}

std::string CompareAccesses(const std::vector<machine::BusAccess>& log, const CardScript& script) {
  const auto& wanted = script.Accesses();
  std::size_t first = 0;
  while (first < log.size() && first < wanted.size() && Matches(log[first], wanted[first])) ++first;
  if (first == log.size() && first == wanted.size()) return {};

  std::string report = "accesses differ at index " + std::to_string(first) + " (seen " +
                       std::to_string(log.size()) + ", wanted " + std::to_string(wanted.size()) + ")\n";
  const std::size_t from = first >= 3 ? first - 3 : 0;
  for (std::size_t i = from; i < first + 4; ++i) {
    const std::string seen =
        i < log.size() ? Describe(log[i].port, log[i].value, log[i].width, log[i].direction) : "-";
    const std::string want =
        i < wanted.size() ? Describe(wanted[i].port, wanted[i].value, wanted[i].width, wanted[i].direction)
                          : "-";
    report += (i == first ? "> " : "  ") + std::to_string(i) + ": seen " + seen + "   wanted " + want + "\n";
  }
  return report;
}

}  // namespace zorvan::test
