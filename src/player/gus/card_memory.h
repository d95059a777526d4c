#pragma once

#include <cstdint>

#include "player/loader/records.h"
#include "player/loader/song.h"
#include "player/player.h"

namespace zorvan::player {

// cardStart of a sample the card has no room for. Nothing is uploaded there and nothing is fixed
// up; such a sample has no data on the card and must stay silent.
inline constexpr uint32_t kNoCardPlace = kCardMemoryBytes;

// Whether a sample record was given a place in card memory.
inline constexpr bool HasCardPlace(const SampleRecord& sample) {
  return sample.cardStart < kCardMemoryBytes;
}

// One byte through the card's memory I/O registers.
void WriteCardByte(Player& player, uint32_t address, uint8_t value);
uint8_t ReadCardByte(Player& player, uint32_t address);

// Copies `count` bytes (0 = 65536) from the upload buffer -- offset 0 of the scratch block at
// paragraph 9000h -- to card memory from `address` on, by DMA or byte by byte as the load's upload
// mode says. `wide`: the data are 16-bit samples; `invert`: bit 7 of every byte is flipped on the
// way (8-bit unsigned data). The buffer's contents are used up: it may be rearranged. Nothing is
// written at or above the end of card memory.
void UploadSample(Player& player, uint32_t address, uint16_t count, bool wide, bool invert);

// One DMA transfer of an even `count` (2..65534) bytes from the start of the upload buffer to
// `address`, within one bank. Returns false when the controller never reached terminal count; the
// block has then been written byte by byte instead and the rest of the load does without DMA.
bool DmaBlockTransfer(Player& player, uint32_t address, uint32_t count, bool wide, bool invert);

// The two placement policies; each sets the sample's cardStart (kNoCardPlace when it fits
// nowhere) and updates BankUsage. MOD and S3M: one sample after the other.
void AllocateSequential(Player& player, SampleRecord& sample);
// XM: the first bank with room; a 16-bit sample that fits no bank is reduced to 8 bits.
void AllocateInBank(Player& player, SampleRecord& sample);

// After a successful load: the byte (16-bit sample) after each sample's end repeats its loop
// start, or its last sample when it does not loop, so that interpolation at the end is clean.
void FixLoopEnds(Player& player);

}  // namespace zorvan::player
