#pragma once

// The layer check's planted faults inside the player: the card's driver reaching up into the
// engine and into the playback interrupt above both; the context and the loaders are its to use.
#include "player/engine/engine.h"
#include "player/loader/song.h"
#include "player/playback_timer.h"
#include "player/player.h"
