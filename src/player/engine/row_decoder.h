#pragma once

#include <array>
#include <cstdint>

#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

// Decodes row rowToDecode of the pattern at order orderToDecode into the song's row buffer and
// makes it the current row. A missing pattern, a row past the pattern's last row or data that
// runs out before the row decode as empty; entries for channels past the song's count are skipped.
void DecodeRow(Player& player);

// Row `row` of pattern `pattern` into `cells`, decoded as DecodeRow decodes it, with the engine
// left as it is (for a display of the pattern).
void DecodePatternRow(Player& player, uint8_t pattern, unsigned row,
                      std::array<RowCell, kMaxChannels>& cells);

}  // namespace zorvan::player
