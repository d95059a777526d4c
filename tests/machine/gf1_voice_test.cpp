#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Channel;
using testing::Gf1Ports;

// Volume register F000h is exponent 15, mantissa 0: exactly half of full scale, so an 8-bit
// sample b comes out as b × 128 on the full side.
constexpr int kHalfScale8 = 128;

// Runs the machine until the card has rendered at least `frames` frames after the last Take.
std::vector<int16_t> Render(Machine& machine, Gf1Ports& ports, int frames) {
  const double rate = machine.Card().OutputRateHz();
  machine.Advance(static_cast<TimeNs>((frames + 2) / rate * kNsPerSecond));
  return ports.Take();
}

// Index of the first frame on the left whose value is `value` (the voice's first sample).
size_t FirstIndexOf(const std::vector<int16_t>& left, int value) {
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] == value) return i;
  }
  return left.size();
}

TEST(Gf1Voice, LoopingVoiceAtFrequency1024StepsOneSamplePerFrame) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (int i = 0; i < 256; ++i) ports.PokeDram(0x1000 + i, static_cast<uint8_t>(i));
  ports.StartVoice(0, {.start = 0x1001, .loop = 0x1000, .end = 0x1100});
  ports.Take();
  const auto frames = Render(machine, ports, 700);
  const auto left = Channel(frames, 0);
  ASSERT_GE(left.size(), 700u);
  // Sample k of the run is byte (1 + k) mod 256 of the loop.
  const size_t first = FirstIndexOf(left, 1 * kHalfScale8);
  ASSERT_LT(first, 4u);
  for (size_t k = 0; first + k < left.size(); ++k) {
    const int8_t byte = static_cast<int8_t>((1 + k) % 256);
    ASSERT_EQ(left[first + k], byte * kHalfScale8) << "frame " << k;
  }
  for (const int16_t right : Channel(frames, 1)) ASSERT_EQ(right, 0);  // pan 0: the left only
}

TEST(Gf1Voice, ToneFrequencyFollowsTheFrequencyControl) {
  struct Case {
    uint8_t activeVoices;
    uint16_t frequency;
  };
  for (const Case c : {Case{14, 1000}, Case{14, 194}, Case{32, 443}, Case{20, 4000}}) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.PowerUp(c.activeVoices);
    constexpr int kCycle = 32;
    for (int i = 0; i <= kCycle; ++i) {
      const double s = std::sin(2 * std::numbers::pi * (i % kCycle) / kCycle + 0.1);
      ports.PokeDram(i, static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * s))));
    }
    ports.StartVoice(0, {.start = 0, .loop = 0, .end = kCycle, .frequency = c.frequency});
    ports.Take();
    const double rate = machine.Card().OutputRateHz();
    const auto left = Channel(Render(machine, ports, static_cast<int>(rate * 2)), 0);
    // Rising zero crossings, placed between frames by linear interpolation.
    std::vector<double> crossings;
    for (size_t i = 1; i < left.size(); ++i) {
      if (left[i - 1] < 0 && left[i] >= 0) {
        crossings.push_back(double(i - 1) + double(-left[i - 1]) / double(left[i] - left[i - 1]));
      }
    }
    ASSERT_GE(crossings.size(), 10u);
    const double measured = double(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
    const double expected = rate * c.frequency / 1024.0 / kCycle;
    EXPECT_NEAR(measured / expected, 1.0, 0.001) << int{c.activeVoices} << " voices, FC " << c.frequency;
  }
}

TEST(Gf1Voice, SixteenBitVoiceReadsWordsOfItsBank) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  // Words at byte 40010h: in the voice's word form 40008h (bank bits kept, offset halved).
  constexpr uint32_t kByteStart = 0x40010;
  for (int i = 0; i < 40; ++i) {
    const uint16_t word = static_cast<uint16_t>(i * 1000 - 20000);
    ports.PokeDram(kByteStart + 2 * i, static_cast<uint8_t>(word));
    ports.PokeDram(kByteStart + 2 * i + 1, static_cast<uint8_t>(word >> 8));
  }
  ports.StartVoice(0, {.start = 0x40008, .loop = 0x40008, .end = 0x40008 + 32, .mode = 0x0C});
  ports.Take();
  const auto left = Channel(Render(machine, ports, 100), 0);
  const size_t first = FirstIndexOf(left, -20000 / 2);
  ASSERT_LT(first, 4u);
  for (size_t k = 0; k < 80; ++k) {
    EXPECT_EQ(left[first + k], static_cast<int>((k % 32) * 1000 - 20000) / 2) << "frame " << k;
  }
}

TEST(Gf1Voice, BidirectionalLoopRunsBackAndForthBetweenItsBounds) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (int i = 0; i < 64; ++i) ports.PokeDram(i, static_cast<uint8_t>(i));
  ports.StartVoice(0, {.start = 16, .loop = 16, .end = 32, .mode = 0x18});
  ports.Take();
  const auto left = Channel(Render(machine, ports, 120), 0);
  const size_t first = FirstIndexOf(left, 16 * kHalfScale8);
  ASSERT_LT(first, 4u);
  // Up from 16 to the end address 32, down to the loop start 16, up again: a triangle of 32.
  for (size_t k = 0; k < 100; ++k) {
    const int phase = static_cast<int>(k % 32);
    const int expected = phase <= 16 ? 16 + phase : 48 - phase;
    EXPECT_EQ(left[first + k], expected * kHalfScale8) << "frame " << k;
  }
}

TEST(Gf1Voice, VoiceWithoutLoopStopsAtItsEndAndHoldsItsLastSample) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (int i = 0; i < 20; ++i) ports.PokeDram(i, static_cast<uint8_t>(i + 1));
  ports.StartVoice(0, {.start = 0, .loop = 0, .end = 10, .mode = 0x00});
  ports.Take();
  const auto left = Channel(Render(machine, ports, 40), 0);
  const size_t first = FirstIndexOf(left, 1 * kHalfScale8);
  ASSERT_LT(first, 4u);
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(left[first + k], int(k + 1) * kHalfScale8);
  // Stopped on the end address, it keeps sounding the byte there.
  for (size_t k = 10; k < 30; ++k) EXPECT_EQ(left[first + k], 11 * kHalfScale8);
  EXPECT_EQ(ports.Read8(0x80) & 0x01, 0x01);
}

// The card sums the level of voices that stand still once and reuses it: a DRAM write under a
// stopped voice and a write to its volume must both show in the next frames.
TEST(Gf1Voice, StoppedVoiceFollowsWritesToItsByteAndItsVolume) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (int i = 0; i < 20; ++i) ports.PokeDram(i, static_cast<uint8_t>(i + 1));
  ports.StartVoice(0, {.start = 0, .loop = 0, .end = 10, .mode = 0x00});
  Render(machine, ports, 40);
  EXPECT_EQ(Channel(Render(machine, ports, 8), 0).back(), 11 * kHalfScale8);
  ports.PokeDram(10, 50);
  EXPECT_EQ(Channel(Render(machine, ports, 8), 0).back(), 50 * kHalfScale8);
  ports.SelectVoice(0);
  ports.Write16(0x09, 0xE000);  // one exponent step down: half the level
  EXPECT_EQ(Channel(Render(machine, ports, 8), 0).back(), 50 * kHalfScale8 / 2);
}

TEST(Gf1Voice, FractionInterpolatesTowardsTheNextSampleEvenWhereTheAddressWraps) {
  struct Case {
    const char* name;
    bool wide;
    uint32_t address;   // bytes, or words of a 16-bit voice
    uint32_t atByte;    // where its sample lies
    uint32_t nextByte;  // where the sample after it lies
    uint16_t fraction;
    int first, second;  // the two samples, 8-bit or 16-bit
    int level;          // the left output at volume F000h, pan 0
  };
  const Case cases[] = {
      {"8-bit, a quarter on", false, 100, 100, 101, 128, 0, 64, 16 * kHalfScale8},
      {"8-bit, last byte of memory", false, 0xFFFFF, 0xFFFFF, 0, 256, 0, 64, 32 * kHalfScale8},
      {"16-bit, three quarters on", true, 0x00010, 0x00020, 0x00022, 384, -8000, 8000, 4000 / 2},
      // A word's successor is the first word of its own bank.
      {"16-bit, last word of bank 1", true, 0x5FFFF, 0x7FFFE, 0x40000, 256, 0, 16384, 8192 / 2},
  };
  for (const Case& c : cases) {
    for (const bool running : {false, true}) {
      Machine machine;
      Gf1Ports ports(machine);
      ports.PowerUp();
      // The other voices rest on address 0 too, holding its sample: keep them off the left side.
      for (uint8_t other = 1; other < 14; ++other) {
        ports.SelectVoice(other);
        ports.Write8(0x0C, 15);
      }
      if (c.wide) {
        for (const auto& [at, value] : {std::pair{c.atByte, c.first}, std::pair{c.nextByte, c.second}}) {
          ports.PokeDram(at, static_cast<uint8_t>(value));
          ports.PokeDram(at + 1, static_cast<uint8_t>(value >> 8));
        }
      } else {
        ports.PokeDram(c.atByte, static_cast<uint8_t>(c.first));
        ports.PokeDram(c.nextByte, static_cast<uint8_t>(c.second));
      }
      ports.SelectVoice(0);
      ports.Write8(0x0C, 0);
      ports.Write16(0x09, 0xF000);
      ports.WriteAddress(0x0A, c.address, c.fraction);
      if (running) {  // at frequency 0 a running voice stays put, short of its end
        ports.WriteAddress(0x04, c.address, 0x1FF);
        ports.Write16(0x01, 0);
        ports.Write8(0x00, c.wide ? 0x0C : 0x08);
      } else {
        ports.Write8(0x00, c.wide ? 0x07 : 0x03);
      }
      ports.Take();
      const auto left = Channel(Render(machine, ports, 5), 0);
      ASSERT_FALSE(left.empty());
      EXPECT_EQ(left.back(), c.level) << c.name << (running ? ", running" : ", stopped");
    }
  }
}

}  // namespace
}  // namespace zorvan::machine
