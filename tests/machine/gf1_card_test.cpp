#include <gtest/gtest.h>

#include <algorithm>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Channel;
using testing::Gf1Ports;

TEST(Gf1Card, BoundaryAndRampInterruptsNameTheirVoiceUntilRead) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  machine.Out8(ports.Port(0x000), 0x48);
  machine.Out8(ports.Port(0x00B), 0x05);  // line 11
  machine.Out8(0xA1, static_cast<uint8_t>(machine.In8(0xA1) & ~0x08));
  std::vector<uint8_t> sources;
  machine.SetVector(0x73, [&] {
    for (;;) {
      const uint8_t source = ports.Read8(0x8F);
      if ((source & 0xC0) == 0xC0) break;
      sources.push_back(source);
    }
    machine.Out8(0xA0, 0x20);
    machine.Out8(0x20, 0x20);
  });
  // Voice 3 ends without a loop, with its boundary interrupt; voice 5 ramps up with its own.
  ports.StartVoice(3, {.start = 0, .loop = 0, .end = 50, .mode = 0x20});
  ports.SelectVoice(5);
  ports.Write16(0x09, 0x4000);
  ports.Write8(0x06, 0x3F);
  ports.Write8(0x07, 0x40);
  ports.Write8(0x08, 0x50);
  ports.Write8(0x0D, 0x20);
  machine.Advance(5 * kNsPerMs);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], 0x20 | 0x80 | 5) << "ramp of voice 5: bit 6 clear";
  EXPECT_EQ(sources[1], 0x20 | 0x40 | 3) << "boundary of voice 3: bit 7 clear";
  EXPECT_EQ(machine.In8(ports.Port(0x006)) & 0x60, 0);
}

TEST(Gf1Card, RollOverLetsAVoiceRunPastItsEnd) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (int i = 0; i < 40; ++i) ports.PokeDram(i, static_cast<uint8_t>(i));
  ports.StartVoice(0, {.start = 0, .loop = 0, .end = 10, .mode = 0x00});
  ports.Write8(0x0D, 0x07);  // ramp stopped, roll-over
  machine.Advance(kNsPerMs);
  EXPECT_EQ(ports.Read8(0x80) & 0x01, 0) << "still running";
  EXPECT_GT(ports.Read16(0x8B) >> 9, 20) << "well past the end address";
}

TEST(Gf1Card, ResetHoldsTheVoicesAndTheDacOrLineOutSilenceThem) {
  struct Case {
    uint8_t reset;
    uint8_t mixer;
    bool sounds;
    bool moves;
  };
  for (const Case c : {Case{0x07, 0x08, true, true}, Case{0x00, 0x08, false, false},
                       Case{0x05, 0x08, false, true}, Case{0x07, 0x0A, false, true}}) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.PowerUp();
    for (int i = 0; i < 64; ++i) ports.PokeDram(i, 0x40);
    ports.StartVoice(0, {.start = 0, .loop = 0, .end = 60, .frequency = 256, .mode = 0x08});
    ports.Write8(0x4C, c.reset);
    machine.Out8(ports.Port(0x000), c.mixer);
    const uint16_t before = ports.Read16(0x8B);
    ports.Take();
    machine.Advance(kNsPerMs);
    const auto left = Channel(ports.Take(), 0);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.back() != 0, c.sounds) << "reset " << int{c.reset} << " mixer " << int{c.mixer};
    EXPECT_EQ(ports.Read16(0x8B) != before, c.moves) << "reset " << int{c.reset};
  }
}

// The card sums its voices wider than 16 bits; its DAC clips the sum on the way out. The wide
// frames are the same sum before that clip: four loud voices go far past it. The clipped frames
// are the same whether the window goes out as it is taken (20 ms) or full windows waited first
// (300 ms, over three windows, then a 50 ms step).
TEST(Gf1Card, WideFramesAreTheSumTheDacClips) {
  for (const machine::TimeNs firstNs : {20 * kNsPerMs, 300 * kNsPerMs}) {
    std::vector<int32_t> wide;
    std::vector<int16_t> clipped;
    for (const bool takeWide : {true, false}) {
      Machine machine;
      Gf1Ports ports(machine);
      ports.PowerUp();
      for (int i = 0; i <= 64; ++i) ports.PokeDram(i, static_cast<uint8_t>(i < 32 ? 0x7F : 0x90));
      for (uint8_t voice = 0; voice < 4; ++voice) {
        ports.StartVoice(voice, {.start = 0,
                                 .loop = 0,
                                 .end = 64,
                                 .frequency = uint16_t(1024 + 300 * voice),
                                 .volume = 0xFF00,
                                 .pan = 7});
      }
      for (machine::TimeNs stepNs = firstNs; stepNs > 0;
           stepNs = stepNs > 50 * kNsPerMs ? 50 * kNsPerMs : 0) {
        machine.Advance(stepNs);
        if (takeWide) {
          while (machine.Card().TakeWideFrames(wide) != 0) {
          }
        } else {
          const std::vector<int16_t> taken = ports.Take();
          clipped.insert(clipped.end(), taken.begin(), taken.end());
        }
      }
    }
    ASSERT_EQ(wide.size(), clipped.size());
    ASSERT_GT(*std::max_element(wide.begin(), wide.end()), 2 * 32767);
    ASSERT_LT(*std::min_element(wide.begin(), wide.end()), -32768);
    for (size_t i = 0; i < wide.size(); ++i) {
      ASSERT_EQ(clipped[i], std::clamp(wide[i], -32768, 32767)) << firstNs << " ns first, sample " << i;
    }
  }
}

TEST(Gf1Card, ActiveVoicesSetTheOutputRateAndFramesKeepTheirRate) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp(14);
  ports.Take();
  machine.Advance(100 * kNsPerMs);
  ports.Write8(0x0E, 0xDF);  // 32 voices
  EXPECT_EQ(ports.Read8(0x8E), 0xDF);
  machine.Advance(100 * kNsPerMs);
  std::vector<int16_t> frames;
  EXPECT_DOUBLE_EQ(machine.Card().TakeFrames(frames), 44100.0);
  EXPECT_NEAR(double(frames.size() / 2), 4410, 2);
  frames.clear();
  EXPECT_DOUBLE_EQ(machine.Card().TakeFrames(frames), 617400.0 / 32);
  EXPECT_NEAR(double(frames.size() / 2), 1929, 2);
  frames.clear();
  EXPECT_EQ(machine.Card().TakeFrames(frames), 0);
  ports.Write8(0x0E, 0xC3);  // fewer than 14 still run 14
  EXPECT_DOUBLE_EQ(machine.Card().OutputRateHz(), 44100.0);
}

TEST(Gf1Card, RegistersReadBackWhatWasWritten) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.SelectVoice(9);
  ports.WriteAddress(0x02, 0x12345, 0x1FF);
  ports.Write16(0x01, 0xABCD);
  ports.Write8(0x0C, 0x1B);
  EXPECT_EQ(ports.Read16(0x82), 0x0246);
  EXPECT_EQ(ports.Read16(0x83), 0x8BFF);
  EXPECT_EQ(ports.Read16(0x81), 0xABCD);
  EXPECT_EQ(ports.Read8(0x8C), 0x0B);
  ports.SelectVoice(8);
  EXPECT_EQ(ports.Read16(0x81), 0) << "registers are per voice";
  EXPECT_EQ(machine.In8(ports.Port(0x102)), 8);
}

}  // namespace
}  // namespace zorvan::machine
