#include "machine/dos_memory.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

TEST(DosMemory, ProgramSitsBelowAFreeAreaThatReachesFromBelow9000hToA000h) {
  Machine machine;
  const ProgramLayout& layout = machine.DosMem().Program();
  EXPECT_LT(layout.firstFreeSegment, 0x9000);
  EXPECT_EQ(layout.heapSegment - layout.stackSegment, (41'700 + 15) / 16);
  const uint16_t largest = machine.DosMem().LargestFree();
  EXPECT_EQ(layout.firstFreeSegment + largest, 0xA000);
  // The control block of the free area is the last one of the chain.
  const uint32_t mcb = (uint32_t{layout.firstFreeSegment} - 1) << 4;
  EXPECT_EQ(machine.Memory().Read8(mcb), 'Z');
  EXPECT_EQ(machine.Memory().Read16(mcb + 3), largest);
}

TEST(DosMemory, AskingForEverythingFailsWithTheLargestBlockWhichThenAllocates) {
  Machine machine;
  DosMemory& dos = machine.DosMem();
  const DosMemoryResult all = dos.Allocate(0xFFFF, 0);
  ASSERT_FALSE(all.ok);
  EXPECT_EQ(all.error, kDosErrorInsufficientMemory);
  const DosMemoryResult store = dos.Allocate(all.largest, 0);
  ASSERT_TRUE(store.ok);
  EXPECT_EQ(store.segment, dos.Program().firstFreeSegment);
  EXPECT_EQ(dos.LargestFree(), 0);
  EXPECT_FALSE(dos.Allocate(1, 0).ok);

  // Shrinking to 3 paragraphs leaves the rest, less one control block, free again.
  ASSERT_TRUE(dos.Resize(store.segment, 3).ok);
  EXPECT_EQ(dos.LargestFree(), all.largest - 4);
  const DosMemoryResult next = dos.Allocate(0xFFFF, 0);
  const DosMemoryResult second = dos.Allocate(next.largest, 0);
  EXPECT_EQ(second.segment, store.segment + 4);
  // Growing fails while the neighbour is taken and reports what the block could have.
  const DosMemoryResult grow = dos.Resize(store.segment, 10);
  EXPECT_FALSE(grow.ok);
  EXPECT_EQ(grow.largest, 3);

  ASSERT_TRUE(dos.Free(second.segment).ok);
  ASSERT_TRUE(dos.Free(store.segment).ok);
  EXPECT_EQ(dos.LargestFree(), all.largest);
  EXPECT_EQ(dos.Free(store.segment).error, kDosErrorInvalidBlock);
  EXPECT_EQ(dos.Resize(0x1234, 1).error, kDosErrorInvalidBlock);
}

}  // namespace
}  // namespace zorvan::machine
