#pragma once

#include <cstdint>

#include "player/loader/byte_reader.h"
#include "player/loader/song.h"

namespace zorvan::player {

// Decodes one packed XM cell from `data` and converts it into the model's cell. Data that has
// ended gives an empty cell. `tickDelays`: X6y is a row delay of y ticks, not nothing.
RowCell ReadXmCell(ByteReader& data, bool tickDelays = false);

// The model's note for an XM note byte: 1..96 the notes, 97 key off, anything else none.
uint8_t XmNote(uint8_t note);

// Converts an XM effect type (7Fh = the cell had none) and parameter into `cell`.
void ConvertXmEffect(uint8_t type, uint8_t parameter, RowCell& cell, bool tickDelays = false);

}  // namespace zorvan::player
