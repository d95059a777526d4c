#include "player/loader/loaders.h"
#include "player/player.h"

namespace zorvan::player {

bool IsStm(const ByteReader&, uint16_t) { return false; }
void LoadStm(Player& player, uint16_t) { RefuseBeyondLimits(player); }

}  // namespace zorvan::player
