#pragma once

// Card memory: the two placement policies, sample upload by programmed I/O or DMA, and the
// loop-end fix after a load. The loaders call these; every access reaches the card through its
// ports.

#include <cstdint>

#include "player/loader/records.h"

namespace zorvan::player {

struct Player;

// cardStart of a sample that got no place in card memory (the card has no room for it, or it
// would end past 1 MB). Such a sample keeps length 0, is never uploaded and FixLoopEnds passes
// it over, so nothing is ever written over another sample; the engine plays it as silence.
inline constexpr uint32_t kNoCardPlace = 0x100000;

// Card memory by the card's memory I/O registers (reg 43h/44h address, P+107h data).
void WriteCardByte(Player& player, uint32_t address, uint8_t value);
uint8_t ReadCardByte(Player& player, uint32_t address);

// Copies `count` bytes (0 means 65536) from the scratch buffer at 9000:0000 to card memory at
// `address`, by DMA or through the memory registers as the load's upload mode says. `wide` =
// 16-bit sample data; `invert` = flip bit 7 of every byte (unsigned 8-bit data).
void UploadSample(Player& player, uint32_t address, uint16_t count, bool wide, bool invert);
// One DMA transfer of an even count below 65536 that does not cross a 256 KB bank.
void DmaBlockTransfer(Player& player, uint32_t address, uint32_t count, bool wide, bool invert);

// MOD and S3M: the sample goes right after everything placed so far. Sets cardStart (or
// kNoCardPlace with length 0 when it would end past 1 MB) and updates BankUsage.
void AllocateSequential(Player& player, SampleRecord& sample);
// XM: the first bank with room; a 16-bit sample that fits no bank is reduced (is16Bit 2,
// storedLength, length and loopStart halved); an 8-bit one may run into an empty next bank.
// Sets cardStart, or kNoCardPlace and length 0 when nothing fits.
void AllocateInBank(Player& player, SampleRecord& sample);

// After a successful load: the byte (or 16-bit sample) after every placed sample's end repeats
// its loop start, or its last sample when it does not loop.
void FixLoopEnds(Player& player);

}  // namespace zorvan::player
