#include "player/loader/loaders.h"
#include "player/player.h"

namespace zorvan::player {

bool IsMtm(const ByteReader&, uint16_t) { return false; }
void LoadMtm(Player& player, uint16_t) { RefuseBeyondLimits(player); }

}  // namespace zorvan::player
