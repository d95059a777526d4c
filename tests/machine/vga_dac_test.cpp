#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

void WriteEntry(Machine& machine, uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  machine.Out8(VgaDac::kWriteIndexPort, index);
  machine.Out8(VgaDac::kDataPort, r);
  machine.Out8(VgaDac::kDataPort, g);
  machine.Out8(VgaDac::kDataPort, b);
}

TEST(VgaDac, KeepsTheLowSixBitsOfEachWrite) {
  Machine machine;
  // The red ramp's bytes for entry 252: 63, 64, 80 show as 63, 0, 16.
  WriteEntry(machine, 252, 63, 64, 80);
  EXPECT_EQ(machine.Dac().Entries()[252], (DacColor{63, 0, 16}));
  // The violet ramp's blue byte for q = 63 is the low byte of 463 = 207, which shows as 15.
  WriteEntry(machine, 3, 0, 0, 207);
  EXPECT_EQ(machine.Dac().Entries()[3], (DacColor{0, 0, 15}));
}

TEST(VgaDac, IndexAdvancesAfterEveryThirdWriteAndWraps) {
  Machine machine;
  machine.Out8(VgaDac::kWriteIndexPort, 255);
  for (uint8_t v : {1, 2, 3, 4, 5, 6}) machine.Out8(VgaDac::kDataPort, v);
  EXPECT_EQ(machine.Dac().Entries()[255], (DacColor{1, 2, 3}));
  EXPECT_EQ(machine.Dac().Entries()[0], (DacColor{4, 5, 6}));
  // Two writes only: the entry is not committed until the third.
  machine.Out8(VgaDac::kWriteIndexPort, 9);
  const DacColor before = machine.Dac().Entries()[9];
  machine.Out8(VgaDac::kDataPort, 60);
  machine.Out8(VgaDac::kDataPort, 60);
  EXPECT_EQ(machine.Dac().Entries()[9], before);
}

TEST(VgaDac, ReadsBackThroughTheReadIndex) {
  Machine machine;
  WriteEntry(machine, 40, 10, 20, 30);
  WriteEntry(machine, 41, 11, 21, 31);
  machine.Out8(VgaDac::kReadIndexPort, 40);
  EXPECT_EQ(machine.In8(VgaDac::kReadIndexPort), 3);  // DAC in read mode
  std::vector<uint8_t> read;
  for (int i = 0; i < 6; ++i) read.push_back(machine.In8(VgaDac::kDataPort));
  EXPECT_EQ(read, (std::vector<uint8_t>{10, 20, 30, 11, 21, 31}));
}

TEST(VgaDac, ModeSetsLoadTheStandardPalettes) {
  Machine machine;
  machine.Dac().LoadStandardPalette(0x13);
  const DacPalette& p = machine.Dac().Entries();
  struct Case {
    int index;
    DacColor colour;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},     {6, {42, 21, 0}},   {7, {42, 42, 42}},  {8, {21, 21, 21}}, {15, {63, 63, 63}},
      {16, {0, 0, 0}},    {23, {24, 24, 24}}, {31, {63, 63, 63}}, {32, {0, 0, 63}},  {36, {63, 0, 63}},
      {40, {63, 0, 0}},   {44, {63, 63, 0}},  {48, {0, 63, 0}},   {52, {0, 63, 63}}, {55, {0, 16, 63}},
      {56, {31, 31, 63}}, {80, {45, 45, 63}}, {104, {0, 0, 28}},  {176, {0, 0, 16}}, {247, {11, 12, 16}},
      {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(p[c.index], c.colour) << "entry " << c.index;

  machine.Dac().LoadStandardPalette(3);
  EXPECT_EQ(machine.Dac().TextColorRgb(6), (Rgb8{170, 85, 0}));
  EXPECT_EQ(machine.Dac().TextColorRgb(10), (Rgb8{85, 255, 85}));
  EXPECT_EQ(machine.Dac().TextColorRgb(15), (Rgb8{255, 255, 255}));
}

}  // namespace
}  // namespace zorvan::machine
