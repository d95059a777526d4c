/*
 * Checks how samples get their places in card memory, which is counted as four banks of 40000h
 * bytes, each with its own number of used bytes. Every test sets up a fresh fixture, runs one of
 * the two allocators on a SampleRecord, then compares both the record and the bank usage. The
 * sequential allocator puts a sample straight after the used space, across a bank boundary if need
 * be. The other one looks for a bank with room and can turn a 16-bit sample into an 8-bit one.
 */
#include <gtest/gtest.h>

#include <array>

#include "gus_fixture.h"
#include "player/gus/card_memory.h"

namespace zorvan::player {
namespace {

using Banks = std::array<uint32_t, 4>;

SampleRecord Sample(uint32_t length, uint8_t is16Bit = 0, uint32_t loopStart = 0) {
  SampleRecord sample;
  sample.length = length;
  sample.storedLength = length;
  sample.loopStart = loopStart;
  sample.is16Bit = is16Bit;
  return sample;
}

// The space taken is the length plus one spare byte, and with DMA that sum is rounded up to 32:
// 10000 gives 10001, then 10016. In the fourth case 40001h becomes 40020h, which from BFFE0h ends
// exactly at 100000h and so still fits.
TEST(AllocateSequential, SamplesFollowEachOtherWithTheSpareByteAndDmaAlignment) {
  struct Case {
    uint8_t useDma;
    Banks before;
    uint32_t length;
    uint32_t cardStart;
    Banks after;
  };
  // A sample without a place is left with length 0 and no loop.
  // clang-format off
  const Case cases[] = {
      {1, {0, 0, 0, 0}, 10000, 0, {10016, 0, 0, 0}},
      {0, {0, 0, 0, 0}, 10000, 0, {10001, 0, 0, 0}},
      // Runs across the first bank boundary.
      {0, {0x3FF00, 0, 0, 0}, 0x200, 0x3FF00, {0x40000, 0x101, 0, 0}},
      {1, {0x40000, 0x40000, 0x3FFE0, 0}, 0x40000, 0xBFFE0, {0x40000, 0x40000, 0x40000, 0x40000}},
      // Would pass the end of card memory: no place, and the space is left for smaller ones.
      {1, {0x40000, 0x40000, 0x40000, 0x3F000}, 0x1000, kNoCardPlace,
       {0x40000, 0x40000, 0x40000, 0x3F000}},
  };
  // clang-format on
  for (const Case& c : cases) {
    GusFixture f;
    f.player.gus.UseDma = c.useDma;
    f.player.song.BankUsage = c.before;
    SampleRecord sample = Sample(c.length, 0, 16);
    // A loop is set beforehand so that a refusal has something to clear.
    sample.loopMode = 1;
    AllocateSequential(f.player, sample);
    EXPECT_EQ(sample.cardStart, c.cardStart) << c.length;
    const bool placed = c.cardStart != kNoCardPlace;
    EXPECT_EQ(sample.length, placed ? c.length : 0) << c.length;
    EXPECT_EQ(sample.loopMode, placed ? 1 : 0) << c.length;
    EXPECT_EQ(f.player.song.BankUsage, c.after) << c.length;
  }
}

TEST(AllocateInBank, PlacesReducesOrRefuses) {
  struct Case {
    const char* what;
    Banks before;
    SampleRecord sample;
    uint32_t cardStart;
    // 0 is 8-bit, 1 is 16-bit, and 2 marks a 16-bit sample that was reduced to 8-bit.
    uint8_t is16Bit;
    uint32_t length;
    // A sample running on fills the banks it passes: 30000h plus 20020h ends at 50020h, so bank 0
    // reads 40000h and bank 1 reads 10020h.
    Banks after;
  };
  // clang-format off
  const Case cases[] = {
      {"16-bit in the first bank with room", {0x3FF00, 0, 0, 0}, Sample(0x1000, 1),
       0x40000, 1, 0x1000, {0x3FF00, 0x1020, 0, 0}},
      {"16-bit larger than a bank becomes 8-bit", {0x100, 0, 0, 0}, Sample(300000, 1, 1000),
       0x100, 2, 150000, {0x100 + 150016, 0, 0, 0}},
      {"8-bit runs on into an empty bank", {0x30000, 0, 0, 0}, Sample(0x20000),
       0x30000, 0, 0x20000, {0x40000, 0x10020, 0, 0}},
      {"8-bit skips a bank whose next one is taken", {0x30000, 0x100, 0, 0}, Sample(0x20000),
       0x40100, 0, 0x20000, {0x30000, 0x20120, 0, 0}},
      {"8-bit over three empty banks", {0x20000, 0, 0, 0}, Sample(0x90000),
       0x20000, 0, 0x90000, {0x40000, 0x40000, 0x30020, 0}},
      {"nothing fits: no place and length 0", {0x40000, 0x40000, 0x40000, 0x3FFE0}, Sample(0x100),
       kNoCardPlace, 0, 0, {0x40000, 0x40000, 0x40000, 0x3FFE0}},
  };
  // clang-format on

  for (const Case& c : cases) {
    GusFixture f;
    f.player.gus.UseDma = 1;
    f.player.song.BankUsage = c.before;
    SampleRecord sample = c.sample;
    // A stale address, so that a refusal has to store kNoCardPlace itself.
    sample.cardStart = 0x12345;
    sample.loopMode = 1;
    AllocateInBank(f.player, sample);
    EXPECT_EQ(sample.cardStart, c.cardStart) << c.what;
    EXPECT_EQ(sample.is16Bit, c.is16Bit) << c.what;
    EXPECT_EQ(sample.length, c.length) << c.what;
    EXPECT_EQ(sample.loopMode, c.cardStart == kNoCardPlace ? 0 : 1) << c.what;
    EXPECT_EQ(f.player.song.BankUsage, c.after) << c.what;
  }
}

TEST(AllocateInBank, ReductionHalvesAllThreeLengths) {
  GusFixture f;
  SampleRecord sample = Sample(300000, 1, 1000);
  // Differs from length, so halving one field and copying it to the other would show.
  sample.storedLength = 300002;
  AllocateInBank(f.player, sample);
  EXPECT_EQ(sample.is16Bit, 2);
  EXPECT_EQ(sample.length, 150000u);
  EXPECT_EQ(sample.storedLength, 150001u);
  EXPECT_EQ(sample.loopStart, 500u);
  EXPECT_EQ(sample.cardStart, 0u);
  EXPECT_EQ(f.player.song.BankUsage[0], 150002u);  // 150001 rounded up to 2 without DMA
}

}  // namespace
}  // namespace zorvan::player
