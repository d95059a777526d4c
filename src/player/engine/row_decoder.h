#pragma once

namespace zorvan::player {

struct Player;

// Decodes row rowToDecode of the pattern at order orderToDecode into the song's row buffer and
// makes it the current row. A missing pattern, a row past the pattern's last row or data that
// runs out before the row decode as empty; entries for channels past the song's count are skipped.
void DecodeRow(Player& player);

}  // namespace zorvan::player
