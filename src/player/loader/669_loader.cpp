#include "player/loader/loaders.h"
#include "player/player.h"

namespace zorvan::player {

bool Is669(const ByteReader&, uint16_t) { return false; }
void Load669(Player& player, uint16_t) { RefuseBeyondLimits(player); }

}  // namespace zorvan::player
