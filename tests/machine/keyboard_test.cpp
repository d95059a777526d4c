#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

TEST(Keyboard, KeysReachPortSixtyAndTheBiosBuffer) {
  Machine machine;
  KeyboardController& keyboard = machine.Keyboard();
  keyboard.PressKey(0x31);  // n
  machine.Advance(kNsPerUs);
  EXPECT_EQ(machine.In8(0x60), 0x31);
  keyboard.ReleaseKey(0x31);
  machine.Advance(kNsPerUs);
  EXPECT_EQ(machine.In8(0x60), 0xB1);
  keyboard.PressKey(0x2A);  // left shift
  keyboard.PressKey(0x31);
  keyboard.ReleaseKey(0x31);
  keyboard.ReleaseKey(0x2A);
  keyboard.PressKey(0x01);  // Escape
  machine.Advance(kNsPerUs);
  Bios& bios = machine.BiosServices();
  EXPECT_EQ(bios.ReadKey(), 0x316E);
  EXPECT_EQ(bios.ReadKey(), 0x314E);
  EXPECT_EQ(bios.ReadKey(), 0x011B);
  EXPECT_FALSE(bios.PeekKey());
}

TEST(Keyboard, HeldKeyKeepsItsMakeCodeOnThePortUntilReleased) {
  Machine machine;
  machine.Keyboard().PressKey(0x01);
  machine.Advance(kNsPerMs);
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(machine.In8(0x60), 0x01);
  machine.Keyboard().ReleaseKey(0x01);
  machine.Advance(kNsPerUs);
  EXPECT_EQ(machine.In8(0x60), 0x81);
}

TEST(Keyboard, KeysWaitWhileInterruptsAreOffAndAFullBufferDropsKeys) {
  Machine machine;
  machine.DisableInterrupts();
  machine.Keyboard().PressKey(0x1E);  // a
  machine.Advance(kNsPerMs);
  EXPECT_FALSE(machine.BiosServices().PeekKey());
  machine.EnableInterrupts();
  EXPECT_EQ(machine.BiosServices().PeekKey(), 0x1E61);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(machine.BiosServices().StoreKey(0x3920), i < 14);
}

TEST(Keyboard, ReadWithNothingComingGivesUpThroughTheHost) {
  Machine machine;  // the default host has no keys to give
  EXPECT_FALSE(machine.BiosServices().ReadKey());
}

}  // namespace
}  // namespace zorvan::machine
