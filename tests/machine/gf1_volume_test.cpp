#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Channel;
using testing::Gf1Ports;

// A voice looping over bytes that all hold 64, so the output follows its volume alone.
void StartLevelVoice(Gf1Ports& ports, uint16_t volume, uint8_t pan) {
  for (int i = 0; i < 16; ++i) ports.PokeDram(0x2000 + i, 64);
  ports.StartVoice(0, {.start = 0x2000, .loop = 0x2000, .end = 0x2008, .volume = volume, .pan = pan});
}

TEST(Gf1Volume, RampTakesItsIncrementEveryOneEightOrSixtyFourFrames) {
  struct Case {
    uint8_t rate;
    int frames;  // from 400h to E00h: ceil(A00h / increment) updates of the rate's period
  };
  for (const Case c :
       {Case{0x1F, 83}, Case{0x3F, 41}, Case{0x5F, 83 * 8}, Case{0x81, 2560 * 64}, Case{0xC8, 320 * 512}}) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.PowerUp();
    StartLevelVoice(ports, 0x4000, 0);
    ports.Write8(0x06, c.rate);
    ports.Write8(0x07, 0x40);
    ports.Write8(0x08, 0xE0);
    machine.Out8(ports.Port(0x103), 0x0D);
    ports.Take();
    machine.Out8(ports.Port(0x105), 0x00);  // ramp up, from this frame on
    machine.Advance(static_cast<TimeNs>((c.frames + 50) / machine.Card().OutputRateHz() * kNsPerSecond));
    const auto left = Channel(ports.Take(), 0);
    ASSERT_GT(left.size(), static_cast<size_t>(c.frames));
    const int16_t final = left.back();
    size_t reached = 0;
    while (left[reached] != final) ++reached;
    EXPECT_EQ(reached, static_cast<size_t>(c.frames)) << "rate " << int{c.rate};
    EXPECT_EQ(ports.Read16(0x89), 0xE000);
    EXPECT_EQ(ports.Read8(0x8D) & 0x01, 0x01) << "stopped at its bound";
  }
}

TEST(Gf1Volume, RampDownStopsAtTheLowerBound) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  StartLevelVoice(ports, 0xE7E0, 0);
  ports.Write8(0x06, 0x1F);
  ports.Write8(0x07, 0x40);
  ports.Write8(0x08, 0xE7);
  ports.Write8(0x0D, 0x40);
  machine.Advance(10 * kNsPerMs);
  EXPECT_EQ(ports.Read16(0x89), 0x4000);
  const auto left = Channel(ports.Take(), 0);
  // The silence level 400h is 2^-12 of exponent 15 at the same mantissa: 72 dB down.
  EXPECT_EQ(left.back(), 64 * 256 >> 12);
}

// Amplitude of a 12-bit volume: 2^e × (256 + m).
double Amplitude(int volume) { return std::ldexp(256 + (volume & 0xFF), volume >> 8); }

TEST(Gf1Volume, PanWeighsTheSidesByLogOfFifteenOverTheirShare) {
  constexpr int kVolume = 0xF00;
  for (int pan = 0; pan < 16; ++pan) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.PowerUp();
    StartLevelVoice(ports, kVolume << 4, static_cast<uint8_t>(pan));
    ports.Take();
    machine.Advance(5 * kNsPerMs);
    const auto frames = ports.Take();
    const int full = 64 * 256 / 2;  // volume F00h is half scale
    const int shares[2] = {15 - pan, pan};
    for (int side = 0; side < 2; ++side) {
      const int16_t level = Channel(frames, side).back();
      if (shares[side] == 0) {
        EXPECT_EQ(level, 0) << "pan " << pan << " side " << side;
        continue;
      }
      const int steps = static_cast<int>(std::lround(128 * std::log2(15.0 / shares[side])));
      const double expected = full * Amplitude(kVolume - steps) / Amplitude(kVolume);
      EXPECT_NEAR(level, expected, 1.0) << "pan " << pan << " side " << side;
    }
  }
}

TEST(Gf1Volume, VoicesSumAndClipAtSixteenBits) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (int i = 0; i < 16; ++i) ports.PokeDram(0x3000 + i, 0x7F);
  for (uint8_t voice = 0; voice < 4; ++voice) {
    ports.StartVoice(voice, {.start = 0x3000, .loop = 0x3000, .end = 0x3008, .volume = 0xFFF0, .pan = 0});
  }
  ports.Take();
  machine.Advance(2 * kNsPerMs);
  const auto left = Channel(ports.Take(), 0);
  EXPECT_EQ(left.back(), 32767);
}

}  // namespace
}  // namespace zorvan::machine
