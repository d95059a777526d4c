#pragma once

// Card memory: the two placement policies, sample upload by programmed I/O or DMA, and the
// loop-end fix after a load. The loaders call these; every access reaches the card through its
// ports.

#include <cstdint>

#include "player/loader/records.h"
#include "player/loader/song.h"
#include "player/player.h"

namespace zorvan::player {

// cardStart of a sample that got no place in card memory (the card has no room for it, or it
// would end past 1 MB). Such a sample gets length 0 and no loop, is never uploaded and FixLoopEnds
// passes it over, so nothing is ever written over another sample; the engine plays it as silence.
inline constexpr uint32_t kNoCardPlace = kCardMemoryBytes;

// Whether a sample record was given a place in card memory.
inline constexpr bool HasCardPlace(const SampleRecord& sample) { return sample.cardStart < kCardMemoryBytes; }

// One byte through the card's memory I/O registers.
void WriteCardByte(Player& player, uint32_t address, uint8_t value);
uint8_t ReadCardByte(Player& player, uint32_t address);

// Copies `count` bytes (0 = 65536) from the upload buffer -- offset 0 of the scratch block at
// paragraph 9000h -- to card memory from `address` on, by DMA or byte by byte as the load's upload
// mode says. `wide`: the data are 16-bit samples; `invert`: the top bit of every sample is flipped
// on the way (unsigned to signed): bit 7 of every byte of 8-bit data, of the high byte only of
// 16-bit data, by either mode. The buffer's contents are used up: it may be rearranged. Nothing
// is written at or above the end of card memory.
void UploadSample(Player& player, uint32_t address, uint16_t count, bool wide, bool invert);

// One DMA transfer of an even `count` (2..65534) bytes from the start of the upload buffer to
// `address`, within one bank. Returns false when the controller never reached terminal count; the
// block has then been written byte by byte instead and the rest of the load does without DMA.
bool DmaBlockTransfer(Player& player, uint32_t address, uint32_t count, bool wide, bool invert);

// 16-bit sample data kept as its high bytes only: is16Bit 2, storedLength, length and loopStart
// halved.
void ReduceTo8Bit(SampleRecord& sample);

// MOD and S3M: the sample goes right after everything placed so far. Sets cardStart (or
// kNoCardPlace with length 0 when it would end past 1 MB) and updates BankUsage.
void AllocateSequential(Player& player, SampleRecord& sample);
// XM: the first bank with room; a 16-bit sample that fits no bank is reduced (is16Bit 2,
// storedLength, length and loopStart halved); an 8-bit one may run into empty banks after it.
// Sets cardStart, or kNoCardPlace and length 0 when nothing fits.
void AllocateInBank(Player& player, SampleRecord& sample);

// After a successful load: the byte (16-bit sample) after each sample's end repeats its loop
// start, or its last sample when it does not loop, so that interpolation at the end is clean.
void FixLoopEnds(Player& player);

}  // namespace zorvan::player
