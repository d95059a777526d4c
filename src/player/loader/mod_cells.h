#pragma once

#include <array>
#include <cstdint>

#include "player/loader/song.h"

namespace zorvan::player {

// Amiga periods of the notes of octaves 3 to 6 (C-3 = 856 .. B-6 = 56).
inline constexpr std::array<uint16_t, 48> kModReferencePeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56,
};

inline constexpr unsigned kModPeriodTableSize = 907;

// Note of each period 0..906: the note whose reference period is the largest not above it;
// periods below 56 give C-7 (70h).
inline constexpr std::array<uint8_t, kModPeriodTableSize> kModPeriodNotes = [] {
  std::array<uint8_t, kModPeriodTableSize> notes{};
  for (unsigned period = 0; period < kModPeriodTableSize; ++period) {
    uint8_t note = 0x70;
    for (unsigned i = 0; i < kModReferencePeriods.size(); ++i) {
      if (kModReferencePeriods[i] <= period) {
        note = static_cast<uint8_t>(((3 + i / 12) << 4) | (i % 12));
        break;
      }
    }
    notes[period] = note;
  }
  return notes;
}();

static_assert(kModPeriodNotes[906] == 0x30 && kModPeriodNotes[855] == 0x31 &&
              kModPeriodNotes[428] == 0x40 && kModPeriodNotes[55] == 0x70);

// Note of a MOD period (0 = no note); periods of 907 and more are halved an octave at a time.
uint8_t ModPeriodToNote(uint16_t period);

// Converts one 4-byte MOD pattern cell.
RowCell ConvertModCell(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

}  // namespace zorvan::player
