#include "player/playback.h"

#include "player/engine/engine.h"
#include "player/loader/load_module.h"
#include "player/playback_timer.h"
#include "player/player.h"

namespace zorvan::player {

void PlayFromOrder(Player& player, uint16_t order) {
  // No tick may see a half-reset channel.
  player.platform.DisableInterrupts();
  RestartAtOrder(player, static_cast<int16_t>(order));
  player.platform.EnableInterrupts();
}

uint8_t CurrentOrder(Player& player) { return static_cast<uint8_t>(PlayingOrder(player)); }

void FreeModule(Player& player) {
  StopPlayback(player);
  ReleaseSongStores(player);
}

}  // namespace zorvan::player
