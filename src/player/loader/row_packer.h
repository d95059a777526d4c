#pragma once

// Packed rows. A row is a sequence of channel entries in ascending channel order followed by a
// terminating 00h; an empty row is the single byte 00h. A channel entry is:
//   flag byte: bits 0-4 channel, bit 5 note+instrument follow, bit 6 effect follows,
//              bit 7 volume follows (never 00h);
//   [note, instrument] [effect (bit 7 = parameter follows), [parameter]] [volume]
// Rows of one pattern follow each other with no length fields: row r starts after r terminators.

#include <array>
#include <cstdint>

#include "machine/address_space.h"
#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

inline constexpr uint8_t kPackedChannelMask = 0x1F;
inline constexpr uint8_t kPackedNoteInstrument = 0x20;
inline constexpr uint8_t kPackedEffect = 0x40;
inline constexpr uint8_t kPackedVolume = 0x80;
inline constexpr uint8_t kPackedHasParameter = 0x80;  // in the effect byte

// Empties every cell of the row buffer.
void ClearRowBuffer(Song& song);

// Bytes the row buffer will take when packed.
uint32_t PackedRowBytes(const Song& song);

// Packs the row buffer onto the end of the pattern store, raises channelCount, adds the row's
// bytes to patternBytes, moves the write position and empties the buffer.
void AppendPackedRow(Player& player);

// Linear address of row `row` of the pattern whose row 0 starts at `patternStart`.
uint32_t FindPackedRow(const machine::AddressSpace& memory, uint32_t patternStart, unsigned row);

// Decodes the packed row at `at` into `cells` (channels it does not name are left as they are;
// the caller empties the buffer first) and returns the address after the row's terminator.
uint32_t DecodePackedRow(const machine::AddressSpace& memory, uint32_t at,
                         std::array<RowCell, kMaxChannels>& cells);

}  // namespace zorvan::player
