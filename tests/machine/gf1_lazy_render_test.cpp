// The card mixes each voice only when something that changes its sound happens. Whatever the
// accesses in between (timer and status ports, other voices' registers read or written, DRAM
// the voices do not play), the output must be the same bytes as with none.

#include <gtest/gtest.h>

#include <vector>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Gf1Ports;

// Voice 0 loops with its boundary interrupt armed, voice 1 ramps up and down, voice 2 plays once
// and comes to rest, voice 3 stands still; every few steps one of them gets a new frequency.
// `noise` adds accesses that change no voice's sound between the steps; port accesses take no
// time here, so both runs write at the same moments.
std::vector<int16_t> Render(bool noise) {
  MachineConfig config;
  config.ioAccessNs = 0;
  Machine machine(config);
  Gf1Ports ports(machine);
  ports.PowerUp();
  for (uint32_t i = 0; i < 0x800; ++i) ports.PokeDram(i, static_cast<uint8_t>((i * 37) ^ (i >> 3)));
  ports.StartVoice(0, {.start = 0x100, .loop = 0x100, .end = 0x180, .frequency = 1500, .mode = 0x28});
  ports.StartVoice(
      1, {.start = 0x200, .loop = 0x200, .end = 0x400, .frequency = 800, .volume = 0x8000, .pan = 12});
  ports.Write8(0x06, 0x3F);
  ports.Write8(0x07, 0x40);
  ports.Write8(0x08, 0xE0);
  ports.Write8(0x0D, 0x18);  // loop back and forth between the bounds
  ports.StartVoice(2,
                   {.start = 0x400, .loop = 0x400, .end = 0x600, .frequency = 3000, .pan = 3, .mode = 0x00});
  ports.StartVoice(3, {.start = 0x650, .loop = 0x650, .end = 0x650, .frequency = 0, .pan = 9, .mode = 0x03});
  std::vector<int16_t> frames;
  const auto take = [&] {
    const std::vector<int16_t> taken = ports.Take();
    frames.insert(frames.end(), taken.begin(), taken.end());
  };
  for (int step = 0; step < 400; ++step) {
    machine.Advance(250 * kNsPerUs);
    if (noise) {
      machine.In8(ports.Port(0x006));
      ports.Write8(0x45, 0x00);
      ports.Read8(0x8F);
      ports.SelectVoice(static_cast<uint8_t>((step + 1) % 4));
      ports.Read16(0x8A);                                           // that voice's address as of now
      if (step % 50 == 0) ports.PokeDram(0x700 + step / 50, 0x55);  // a byte no voice plays
    }
    if (step % 7 == 0) {
      ports.SelectVoice(static_cast<uint8_t>(step % 4));
      ports.Write16(0x01, static_cast<uint16_t>(700 + 3 * step));
    }
    if (step % 40 == 0) take();
  }
  take();
  return frames;
}

TEST(Gf1LazyRender, AccessesThatChangeNoSoundChangeNoSample) {
  const std::vector<int16_t> quiet = Render(false);
  const std::vector<int16_t> busy = Render(true);
  ASSERT_GT(quiet.size(), 8000u);
  EXPECT_TRUE(quiet == busy);
}

}  // namespace
}  // namespace zorvan::machine
