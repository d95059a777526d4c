#include <algorithm>

#include "player/gus/card_memory.h"

namespace zorvan::player {

namespace {

// DMA block starts must fall on 32-byte boundaries; byte uploads only keep 16-bit data aligned.
uint32_t Granule(const Player& player) { return player.gus.UseDma != 0 ? 32 : 2; }

uint32_t RoundUp(uint32_t value, uint32_t granule) { return (value + granule - 1) / granule * granule; }

uint32_t FreeInBank(const Song& song, unsigned bank) {
  return kCardBankBytes - std::min(song.BankUsage[bank], kCardBankBytes);
}

// Places `need` bytes at the end of bank `bank` when they fit there, or when they run on into
// following banks that are all still empty. Returns false, changing nothing, otherwise.
bool PlaceInBank(Song& song, SampleRecord& sample, unsigned bank, uint32_t need, bool mayRunOn) {
  const uint32_t free = FreeInBank(song, bank);
  const uint32_t start = bank * kCardBankBytes + song.BankUsage[bank];
  if (free >= need) {
    sample.cardStart = start;
    song.BankUsage[bank] += need;
    return true;
  }
  if (!mayRunOn) return false;
  uint32_t rest = need - free;
  unsigned last = bank + 1;
  for (; last < kCardBanks && song.BankUsage[last] == 0; ++last) {
    if (rest <= kCardBankBytes) break;
    rest -= kCardBankBytes;
  }
  if (last >= kCardBanks || song.BankUsage[last] != 0) return false;
  sample.cardStart = start;
  for (unsigned b = bank; b < last; ++b) song.BankUsage[b] = kCardBankBytes;
  song.BankUsage[last] = rest;
  return true;
}

// A sample without a place plays nothing: no bytes, and no loop that would send a voice back to
// an address of the wrapped card memory.
void LeaveWithoutPlace(SampleRecord& sample) {
  sample.cardStart = kNoCardPlace;
  sample.length = 0;
  sample.loopStart = 0;
  sample.loopMode = 0;
}

}  // namespace

void ReduceTo8Bit(SampleRecord& sample) {
  sample.is16Bit = 2;
  sample.storedLength /= 2;
  sample.length /= 2;
  sample.loopStart /= 2;
}

void AllocateSequential(Player& player, SampleRecord& sample) {
  Song& song = player.song;
  uint32_t used = 0;
  for (uint32_t bankUsage : song.BankUsage) used += std::min(bankUsage, kCardBankBytes);
  // One spare byte after the sample for the loop-end fix.
  const uint64_t end = uint64_t{used} + sample.length + 1;
  if (end > kCardMemoryBytes) {
    // Past the end of card memory it would wrap onto the first samples: no place, and the
    // counters stay as they are so that smaller samples after it may still fit.
    LeaveWithoutPlace(sample);
    return;
  }
  sample.cardStart = used;
  const uint32_t roundedEnd =
      player.gus.UseDma != 0 ? RoundUp(static_cast<uint32_t>(end), 32) : static_cast<uint32_t>(end);
  const unsigned bank = roundedEnd / kCardBankBytes;
  for (unsigned b = 0; b < bank && b < kCardBanks; ++b) song.BankUsage[b] = kCardBankBytes;
  if (bank < kCardBanks) song.BankUsage[bank] = roundedEnd % kCardBankBytes;
}

void AllocateInBank(Player& player, SampleRecord& sample) {
  Song& song = player.song;
  bool placed = false;
  if (sample.is16Bit == 1) {
    // A 16-bit sample stays inside one bank: the card addresses its words within the bank.
    for (unsigned bank = 0; bank < kCardBanks && !placed; ++bank) {
      placed = PlaceInBank(song, sample, bank, sample.length + 2, false);
    }
    // No bank holds it: the loader keeps only the high bytes and it is placed as 8-bit data.
    if (!placed) ReduceTo8Bit(sample);
  }
  if (!placed) {
    const uint64_t need = uint64_t{sample.length} + 1;
    for (unsigned bank = 0; bank < kCardBanks && !placed && need <= kCardMemoryBytes; ++bank) {
      placed = PlaceInBank(song, sample, bank, static_cast<uint32_t>(need), true);
    }
  }
  if (!placed) LeaveWithoutPlace(sample);

  const uint32_t granule = Granule(player);
  for (uint32_t& bankUsage : song.BankUsage)
    bankUsage = std::min(RoundUp(bankUsage, granule), kCardBankBytes);
}

}  // namespace zorvan::player
