#pragma once

#include <cstdint>

#include "player/loader/song.h"

namespace zorvan::player {

// Turns the S3M command of a cell (its effect field holds command letter - 1, A = 0) into the
// model's effect, deciding the commands that share memory by `memory`, the channel's last
// non-zero info byte.
void ConvertS3mCommand(RowCell& cell, uint8_t memory);

}  // namespace zorvan::player
