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

// A channel's last non-zero parameter of each command, by ItMemorySlot.
using ItChannelMemories = std::array<uint8_t, 27>;

// The memory a command letter (A = 1) shares: Kxy and Lxy take Dxy's, Fxx Exx's, Uxy Hxy's; every
// other command keeps its own.
constexpr uint8_t ItMemorySlot(uint8_t command) {
  constexpr auto letter = [](char c) { return static_cast<uint8_t>(c - 'A' + 1); };
  if (command == letter('K') || command == letter('L')) return letter('D');
  if (command == letter('F')) return letter('E');
  if (command == letter('U')) return letter('H');
  return command < 27 ? command : 0;
}

// Fills an empty model cell from an IT cell. `memory` is the last non-zero parameter of the
// memory the command shares (ItMemorySlot), which decides the commands that take it.
void ConvertItCell(RowCell& cell, const ItCell& in, uint8_t memory, const ItCommandContext& context);

}  // namespace zorvan::player
