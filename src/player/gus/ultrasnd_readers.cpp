#include "player/gus/config.h"

namespace zorvan::player {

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

}  // namespace zorvan::player
