#pragma once

#include <array>
#include <cstdint>

#include "player/loader/song.h"

namespace zorvan::player {

// What the conversion of an IT cell needs of the song.
struct ItCommandContext {
  bool oldEffects = false;
  const std::array<uint8_t, kMaxOrders>* orderRemap = nullptr;  // stored order -> kept order
  bool* backgroundWanted = nullptr;  // set when a cell asks for notes to go on in the background
};

// One channel of an IT row as the file gives it.
struct ItCell {
  bool hasNote = false;
  uint8_t note = 0;        // 0..119, 254 cut, 255 off, the rest fade
  uint8_t instrument = 0;  // 1-based, 0 none
  bool hasVolume = false;
  uint8_t volume = 0;   // the volume column's byte
  uint8_t command = 0;  // letter, A = 1; 0 none
  uint8_t parameter = 0;
};

// Fills an empty model cell from an IT cell. `memory` is the channel's last non-zero parameter,
// which decides the commands that share it.
void ConvertItCell(RowCell& cell, const ItCell& in, uint8_t memory, const ItCommandContext& context);

}  // namespace zorvan::player
