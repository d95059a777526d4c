#pragma once

#include <array>
#include <cstdint>

#include "player/loader/song.h"

namespace zorvan::player {

// Amiga periods of the notes of octaves 3 to 6 (C-3 = 856 .. B-6 = 56).
inline constexpr std::array<uint16_t, 48> kModReferencePeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360,
    339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143,
    135, 127, 120, 113, 107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56,
};

inline constexpr unsigned kModPeriodTableSize = 907;

// Note of each period 0..906: the note whose reference period is nearest, a tie going to the lower
// note (the larger period). Above C-3 the neighbour is B-2 (906, twice B-3's period), below B-6 it
// is C-7 (53.5, half of C-6's), so 890 gives B-2 and periods of 54 and less give C-7.
inline constexpr std::array<uint8_t, kModPeriodTableSize> kModPeriodNotes = [] {
  std::array<uint8_t, kModPeriodTableSize> notes{};
  // Twice the reference periods with their neighbours beyond the table, high periods first.
  struct Reference {
    int doubledPeriod;
    uint8_t note;
  };
  std::array<Reference, kModReferencePeriods.size() + 2> references{};
  references.front() = {4 * 453, 0x2B};
  for (unsigned i = 0; i < kModReferencePeriods.size(); ++i) {
    const auto note = static_cast<uint8_t>(((3 + i / 12) << 4) | (i % 12));
    references[i + 1] = {2 * kModReferencePeriods[i], note};
  }
  references.back() = {107, 0x70};
  for (unsigned period = 0; period < kModPeriodTableSize; ++period) {
    const int doubled = 2 * static_cast<int>(period);
    const Reference* best = &references.front();
    for (const Reference& reference : references) {
      // Strictly nearer only: on a tie the earlier, lower note stays.
      const int distance = reference.doubledPeriod - doubled;
      const int bestDistance = best->doubledPeriod - doubled;
      if (distance * distance < bestDistance * bestDistance) best = &reference;
    }
    notes[period] = best->note;
  }
  return notes;
}();

static_assert(kModPeriodNotes[906] == 0x2B && kModPeriodNotes[856] == 0x30 && kModPeriodNotes[855] == 0x30 &&
              kModPeriodNotes[428] == 0x40 && kModPeriodNotes[169] == 0x54 && kModPeriodNotes[165] == 0x54 &&
              kModPeriodNotes[164] == 0x55 && kModPeriodNotes[56] == 0x6B && kModPeriodNotes[54] == 0x70);

// Note of a MOD period (0 = no note); periods of 907 and more are halved an octave at a time.
uint8_t ModPeriodToNote(uint16_t period);

// Converts a MOD command (0..F) with its parameter into the cell's effect, or into its volume for
// the set-volume command; the formats that took over the MOD's commands share it.
void ConvertModEffect(uint8_t command, uint8_t parameter, RowCell& cell);

// Converts one 4-byte MOD pattern cell.
RowCell ConvertModCell(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

}  // namespace zorvan::player
