#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "machine/pic.h"

namespace zorvan::machine {
namespace {

// Fixed priority through the cascade: line 0 first, the slave's lines at line 2's place, and a
// line in service holding back itself and every line below it until its end of interrupt.
TEST(Pic, AcknowledgeTakesTheBestOpenLineAndEndsReopenTheLinesBelow) {
  Pic pic;
  pic.Write8(0x21, 0x00);  // every line open on both controllers
  pic.Write8(0xA1, 0x00);
  pic.RaiseLine(5);
  pic.RaiseLine(3);
  pic.RaiseLine(12);
  EXPECT_EQ(pic.Acknowledge(), std::optional<uint8_t>(0x74)) << "the slave ranks at line 2";
  EXPECT_EQ(pic.InServiceBits(), (1 << 2) | (1 << 12));
  EXPECT_EQ(pic.Acknowledge(), std::nullopt) << "lines 3 and 5 wait below line 2";

  pic.RaiseLine(1);
  EXPECT_EQ(pic.Acknowledge(), std::optional<uint8_t>(0x09)) << "line 1 interrupts line 2's handler";
  pic.Write8(0x20, 0x20);  // non-specific: the best line in service, line 1
  EXPECT_EQ(pic.InServiceBits(), (1 << 2) | (1 << 12));
  EXPECT_EQ(pic.Acknowledge(), std::nullopt);

  pic.Write8(0xA0, 0x20);
  pic.Write8(0x20, 0x20);
  EXPECT_EQ(pic.InServiceBits(), 0);
  pic.Write8(0x21, 0x08);  // line 3 masked: line 5 goes first
  EXPECT_EQ(pic.Acknowledge(), std::optional<uint8_t>(0x0D));
  pic.Write8(0x20, 0x65);  // specific end of line 5
  pic.Write8(0x21, 0x00);
  EXPECT_EQ(pic.Acknowledge(), std::optional<uint8_t>(0x0B));
  EXPECT_EQ(pic.InServiceBits(), 1 << 3);
  EXPECT_EQ(pic.Acknowledge(), std::nullopt) << "every request taken";
}

}  // namespace
// Line 2 raised on the master with nothing on the slave: the slave gives its spurious vector
// (its line 7's) and takes nothing into service; the master's end of interrupt closes it.
TEST(Pic, CascadeLineWithoutASlaveRequestIsSpurious) {
  Pic pic;
  pic.Write8(0x21, 0x00);
  pic.Write8(0xA1, 0x00);
  pic.RaiseLine(2);
  EXPECT_EQ(pic.Acknowledge(), std::optional<uint8_t>(0x77));
  EXPECT_EQ(pic.InServiceBits(), 1 << 2);
  pic.Write8(0x20, 0x20);
  EXPECT_EQ(pic.InServiceBits(), 0);
}

}  // namespace zorvan::machine
