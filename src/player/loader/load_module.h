#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "player/loader/player_error.h"
#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

// The longest name the loader hands to DOS; it cuts longer ones.
inline constexpr size_t kFileNameLimit = 255;

// Loads the module that starts at byte `offset` of the file into the song model and uploads its
// samples to the card (by DMA when `useDma` is set and a DMA channel is configured).
PlayerError LoadModule(Player& player, std::string_view fileName, uint32_t offset, uint8_t useDma);

// The format's short name as players show it ("MOD", "S3M", ...); "none" before a load.
std::string_view FormatName(ModuleFormat format);

// Releases the pattern store and the instrument store where held and forgets them; a second call
// does nothing. FreeModule stops playback first and then does this.
void ReleaseSongStores(Player& player);

}  // namespace zorvan::player
