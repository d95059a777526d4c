#include <string_view>

#include "player/gus/config.h"

namespace zorvan::player {

namespace {

constexpr std::string_view kName = "ULTRASND";
// The walk gives up once it is this far into the block (DOS keeps environments below 32 KB).
constexpr uint32_t kLastEnvironmentOffset = 0x7FFF;

// Characters of UltrasndValue up to its zero byte.
std::string_view ValueText(const GusState& gus) {
  const auto& value = gus.UltrasndValue;
  std::size_t length = 0;
  while (length < value.size() && value[length] != 0) ++length;
  return {value.data(), length};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The numeric field after the n-th comma (counting from position 1): one digit when a comma
// follows it, otherwise two digits read as 10 plus the second. A field that is not there -- too
// few commas, or a single digit closing the value -- or is no digit gives 0.
uint8_t FieldAfterComma(const GusState& gus, int commaNumber) {
  const std::string_view text = ValueText(gus);
  std::size_t position = 1;
  for (int found = 0; found < commaNumber; ++position) {
    if (position >= text.size()) return 0;
    if (text[position] == ',') ++found;
  }
  // position is the field's first character now.
  if (position + 1 >= text.size()) return 0;
  const char first = text[position];
  const char second = text[position + 1];
  if (second == ',') return IsDigit(first) ? static_cast<uint8_t>(first - '0') : 0;
  return IsDigit(second) ? static_cast<uint8_t>(10 + (second - '0')) : 0;
}

}  // namespace

void ReadUltrasndFrom(Player& player, uint16_t environmentSegment) {
  const machine::AddressSpace& memory = player.platform.Memory();
  const uint32_t block = uint32_t{environmentSegment} << 4;
  auto& value = player.gus.UltrasndValue;
  value[0] = 0;

  uint32_t offset = 0;
  while (offset <= kLastEnvironmentOffset && memory.Read8(block + offset) != 0) {
    bool match = memory.Read8(block + offset + kName.size()) == '=';
    for (std::size_t i = 0; match && i < kName.size(); ++i) {
      match = memory.Read8(block + offset + i) == static_cast<uint8_t>(kName[i]);
    }
    if (match) {
      const uint32_t text = offset + kName.size() + 1;
      std::size_t length = 0;
      while (length < value.size() - 1) {
        const uint8_t c = memory.Read8(block + text + length);
        if (c == 0) break;
        value[length++] = static_cast<char>(c);
      }
      value[length] = 0;
      return;
    }
    // On to the byte after this string's zero.
    while (offset <= kLastEnvironmentOffset && memory.Read8(block + offset) != 0) ++offset;
    ++offset;
  }
}

void ReadUltrasnd(Player& player) {
  // The environment's segment is the word at offset 2Ch of the program's prefix.
  const machine::FarPointer environmentPointer{player.platform.PrefixSegment(), 0x2C};
  ReadUltrasndFrom(player, player.platform.Memory().Read16(environmentPointer));
}

uint16_t GusPortFromEnv(Player& player) {
  ReadUltrasnd(player);
  return UltrasndPortField(player.gus);
}

uint8_t GusDmaFromEnv(Player& player) {
  ReadUltrasnd(player);
  return UltrasndDmaField(player.gus);
}

uint8_t GusIrqFromEnv(Player& player) {
  ReadUltrasnd(player);
  return UltrasndIrqField(player.gus);
}

uint16_t UltrasndPortField(const GusState& gus) {
  const std::string_view text = ValueText(gus);
  if (text.size() < 2 || text[1] < '1' || text[1] > '6') return 0;
  return GusPortTable[text[1] - '1'];
}

uint8_t UltrasndDmaField(const GusState& gus) { return FieldAfterComma(gus, 1); }

uint8_t UltrasndIrqField(const GusState& gus) { return FieldAfterComma(gus, 3); }

void SetGusPort(Player& player, uint16_t port) { player.gus.Config.port = port; }
void SetGusDma(Player& player, uint8_t dma) { player.gus.Config.dma = dma; }
void SetGusIrq(Player& player, uint8_t irq) { player.gus.Config.irq = irq; }

}  // namespace zorvan::player
