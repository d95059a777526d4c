#pragma once

#include "player/engine/engine_state.h"
#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

// The row start of one channel: takes the cell's note, instrument and volume byte, looks up the
// sample, starts the note and runs the row's volume command and effect.
void StartChannelRow(Player& player, Channel& channel, const RowCell& cell);

// Whether the channel's instrument exists and has the sample its key map chose.
bool HasPlayableSample(const Player& player, const Channel& channel);

}  // namespace zorvan::player
