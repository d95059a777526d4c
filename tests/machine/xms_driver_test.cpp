#include <gtest/gtest.h>

#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::machine {
namespace {

// A program's view: the multiplex interrupt finds the driver, far calls reach its functions.
class XmsDriverCalls : public ::testing::Test {
 protected:
  explicit XmsDriverCalls(MachineConfig config = {}) : machine(config), platform(machine) {}

  Registers Multiplex(uint16_t ax) {
    Registers in;
    in.ax = ax;
    return platform.Interrupt(0x2F, in);
  }
  Registers Call(uint8_t function, uint16_t dx = 0) {
    const Registers entry = Multiplex(0x4310);
    Registers in;
    in.ax = static_cast<uint16_t>(function << 8);
    in.dx = dx;
    return platform.FarCall({entry.es, entry.bx}, in);
  }
  uint16_t Allocate(uint16_t kb) {
    const Registers out = Call(0x09, kb);
    EXPECT_EQ(out.ax, 1) << kb << " KB";
    return out.dx;
  }

  Machine machine;
  platform::Platform platform;
};

TEST_F(XmsDriverCalls, FoundThroughTheMultiplexInterruptWithVersionAndFreeMemory) {
  EXPECT_EQ(Multiplex(0x4300).Al(), 0x80);
  const Registers entry = Multiplex(0x4310);
  EXPECT_EQ((FarPointer{entry.es, entry.bx}), XmsDriver::kEntry);
  EXPECT_EQ(Call(0x00).ax, 0x0300);
  const Registers free = Call(0x08);
  EXPECT_EQ(free.ax, 15296);  // largest block
  EXPECT_EQ(free.dx, 15296);  // total
  EXPECT_EQ(free.bx & 0xFF, 0);
  // Other multiplex functions are not the driver's: AX comes back as it went in.
  EXPECT_EQ(Multiplex(0x1600).ax, 0x1600);
}

TEST_F(XmsDriverCalls, AllocateAndFreeKeepTheBooksOfTotalAndLargestBlock) {
  const uint16_t first = Allocate(64);
  const uint16_t second = Allocate(1000);
  const uint16_t third = Allocate(64);
  EXPECT_NE(first, second);
  EXPECT_EQ(Call(0x08).dx, 15296 - 1128);
  EXPECT_EQ(Call(0x08).ax, 15296 - 1128);
  // Freeing the middle block leaves a hole smaller than the free end.
  EXPECT_EQ(Call(0x0A, second).ax, 1);
  EXPECT_EQ(Call(0x08).dx, 15296 - 128);
  EXPECT_EQ(Call(0x08).ax, 15296 - 1128);
  // First fit: a block that fits the hole goes there and the end stays whole.
  Allocate(900);
  EXPECT_EQ(Call(0x08).ax, 15296 - 1128);
  EXPECT_EQ(Call(0x0A, first).ax, 1);
  EXPECT_EQ(Call(0x0A, third).ax, 1);
}

TEST_F(XmsDriverCalls, FailuresSayWhyInBl) {
  struct Case {
    const char* what;
    Registers out;
    uint8_t error;
  };
  const Case cases[] = {
      {"more than is free", Call(0x09, 15297), kXmsAllMemoryAllocated},
      {"free of a handle never given", Call(0x0A, 7), kXmsInvalidHandle},
      {"free of handle 0", Call(0x0A, 0), kXmsInvalidHandle},
      {"a function not built in", Call(0x0B), kXmsNotImplemented},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out.ax, 0) << c.what;
    EXPECT_EQ(c.out.bx & 0xFF, c.error) << c.what;
  }
  const uint16_t handle = Allocate(1);
  EXPECT_EQ(Call(0x0A, handle).ax, 1);
  EXPECT_EQ(Call(0x0A, handle).ax, 0) << "a second free of the same handle";
}

TEST_F(XmsDriverCalls, TheHandleTableRunsOutAfterThirtyTwoBlocks) {
  for (int i = 0; i < XmsDriver::kHandleCount; ++i) Allocate(0);
  const Registers out = Call(0x09, 1);
  EXPECT_EQ(out.ax, 0);
  EXPECT_EQ(out.bx & 0xFF, kXmsAllHandlesInUse);
}

TEST(XmsDriver, ConfiguredSizeOrNoDriverAtAll) {
  MachineConfig small;
  small.xmsKb = 12;
  Machine withSmall(small);
  EXPECT_EQ(withSmall.Xms().TotalFreeKb(), 12);
  EXPECT_EQ(withSmall.Xms().LargestFreeKb(), 12);

  MachineConfig none;
  none.xmsPresent = false;
  Machine without(none);
  platform::Platform platform(without);
  Registers check;
  check.ax = 0x4300;
  EXPECT_EQ(platform.Interrupt(0x2F, check).Al(), 0x00);
  // A far call where no driver sits does nothing.
  check.ax = 0x0000;
  EXPECT_EQ(platform.FarCall(XmsDriver::kEntry, check).ax, 0x0000);
}

}  // namespace
}  // namespace zorvan::machine
