#pragma once

#include <string>
#include <vector>

#include "player/player.h"

namespace zorvan::play {

// Glyphs one channel takes in the pattern view, its separator included: "C-4 12 40 A0F│".
inline constexpr int kPatternCellColumns = 14;
// Glyphs the row number takes at the start of each line.
inline constexpr int kPatternRowColumns = 4;

// Channels of the pattern view that fit in `columns`.
int PatternChannelsPerPage(int columns);

// One cell as a tracker writes it: note, instrument (from 1), volume column, effect; each part
// that is not there as dots. Effects are written as the MOD and XM trackers write them (F06, E61
// for a pattern loop); `colour` wraps each part in its colour.
std::string PatternCell(const player::RowCell& cell, bool colour);

// The pattern that `order` plays, as a tracker shows it: a line of channel numbers, then `rows`
// lines of rows with `row` (the row playing) in the middle, in reverse video, and rows outside the
// pattern blank. The channels from `firstChannel` that fit in `columns` (firstChannel is brought
// to the page that holds it, in range).
std::vector<std::string> PatternLines(player::Player& player, unsigned order, unsigned row, int rows,
                                      int columns, int& firstChannel);

}  // namespace zorvan::play
