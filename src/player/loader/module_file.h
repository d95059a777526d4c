#pragma once

// The loaders' file and memory services. Failures never stop a loader: they set the load's
// result (1 open, 2 seek/read, 3 memory) and return normally.

#include <cstdint>
#include <span>
#include <string_view>

#include "machine/address_space.h"
#include "player/loader/byte_reader.h"

namespace zorvan::player {

struct Player;

bool OpenModuleFile(Player& player, std::string_view fileName);
// Moves the file pointer to module start + position.
void SeekModule(Player& player, uint32_t position);
// Reads `count` bytes at the file pointer into emulated memory; returns the bytes delivered.
uint16_t ReadModule(Player& player, machine::FarPointer destination, uint16_t count);
// Reads up to `count` bytes at the file pointer into emulated memory and returns the bytes
// delivered; a file that ends first does not mark the load (for data whose length the format
// only tells by where it ends: the caller decides whether what arrived is complete).
uint16_t ReadModuleAvailable(Player& player, machine::FarPointer destination, uint16_t count);
// Reads `count` bytes into the header buffer at `at` (clipped to the buffer).
uint16_t ReadModuleHeader(Player& player, size_t at, uint16_t count);
// Fills the header buffer from the module's start, zero past what the file holds, and returns the
// bytes delivered. A short file does not mark the load here: how many of these bytes a module
// needs is for its format to say.
uint16_t ReadModuleStart(Player& player);
void CloseModuleFile(Player& player);
// Skips `count` bytes of the file from the current position.
void SkipModule(Player& player, uint32_t count);

// Marks the load as failed with `error`, unless an earlier failure already decided it (a read
// failure only marks the load: a later code that ends it replaces the mark).
void SetLoadResult(Player& player, uint8_t error);
// Marks the load as a failed or short read or seek does.
void MarkReadFailure(Player& player);

// Between these two, the reads are sample `sample` of instrument `instrument`'s data: what of it
// a cut file lacks is counted for that sample, and a cut there is told apart from a cut in the
// song's structure.
void BeginSampleData(Player& player, unsigned instrument, unsigned sample);
void EndSampleData(Player& player);
// ReadModule for sample data: the bytes the file does not hold read as zero (silence).
uint16_t ReadSampleData(Player& player, machine::FarPointer destination, uint16_t count);

// A store: one block of all free conventional memory, filled front to back. `limit` is the linear
// address the store may not reach: its block's end or the scratch buffer, whichever is lower.
struct StoreBlock {
  uint16_t segment = 0;  // 0 = none (the result is then 3)
  uint32_t limit = 0;
};
StoreBlock BeginStore(Player& player);
void ShrinkStore(Player& player, uint16_t segment, uint32_t bytes);
// Frees the store's block when held and forgets it.
void ReleaseStore(Player& player, uint16_t& segment);

// The scratch buffer as the loaders read it: the first `count` bytes at 9000:0000.
inline constexpr machine::FarPointer kScratch{0x9000, 0};
ByteReader ScratchReader(Player& player, uint32_t count);
std::span<uint8_t> ScratchBytes(Player& player, uint32_t count);

}  // namespace zorvan::player
