#pragma once

#include "platform/platform.h"
#include "player/engine/engine_state.h"
#include "player/gus/gus_state.h"
#include "player/loader/song.h"

namespace zorvan::player {

// Everything the player keeps, for one emulated machine. Every routine of the loader, the engine
// and the driver takes this context; nothing of the player lives anywhere else.
struct Player {
  explicit Player(platform::Platform& platformIn) : platform(platformIn) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  platform::Platform& platform;
  LoaderState loader;
  Song song;
  EngineState engine;
  GusState gus;
};

}  // namespace zorvan::player
