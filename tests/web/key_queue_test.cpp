#include "web/key_queue.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::web {
namespace {

// A key tapped within one animation frame reaches the controller as two bytes a serial byte
// time apart, so the make code is latched long enough for the program to read it.
TEST(KeyQueue, SpacesBytesThatArriveTogether) {
  machine::Machine machine;
  KeyQueue keys(machine);
  machine.AddScheduledDevice(keys);
  machine.AdvanceTo(5 * machine::kNsPerMs);
  keys.Push(0x31);
  keys.Push(0xB1);
  machine.Advance(1);
  EXPECT_EQ(machine.Keyboard().LastByte(), 0x31);
  machine.AdvanceTo(5 * machine::kNsPerMs + kKeyByteGapNs - 1);
  EXPECT_EQ(machine.Keyboard().LastByte(), 0x31);
  machine.AdvanceTo(5 * machine::kNsPerMs + kKeyByteGapNs);
  EXPECT_EQ(machine.Keyboard().LastByte(), 0xB1);
}

}  // namespace
}  // namespace zorvan::web
