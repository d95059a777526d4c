#include <gtest/gtest.h>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Gf1Ports;

struct ChannelPorts {
  uint16_t address, count, page, status, mask, mode, flipFlop;
};
constexpr ChannelPorts kPorts[8] = {
    {0x00, 0x01, 0x87, 0x08, 0x0A, 0x0B, 0x0C}, {0x02, 0x03, 0x83, 0x08, 0x0A, 0x0B, 0x0C},
    {0x04, 0x05, 0x81, 0x08, 0x0A, 0x0B, 0x0C}, {0x06, 0x07, 0x82, 0x08, 0x0A, 0x0B, 0x0C},
    {0xC0, 0xC2, 0x8F, 0xD0, 0xD4, 0xD6, 0xD8}, {0xC4, 0xC6, 0x8B, 0xD0, 0xD4, 0xD6, 0xD8},
    {0xC8, 0xCA, 0x89, 0xD0, 0xD4, 0xD6, 0xD8}, {0xCC, 0xCE, 0x8A, 0xD0, 0xD4, 0xD6, 0xD8}};

// The controller programmed for one memory-to-device block, as a driver does it.
void ProgramChannel(Machine& machine, int channel, uint32_t physical, uint32_t bytes, uint8_t modeExtra = 0) {
  const ChannelPorts& p = kPorts[channel];
  const bool wide = channel >= 4;
  const uint32_t address = wide ? (physical >> 1) & 0xFFFF : physical & 0xFFFF;
  const uint32_t count = (wide ? bytes / 2 : bytes) - 1;
  machine.Out8(p.mask, static_cast<uint8_t>(channel | 4));
  machine.Out8(p.flipFlop, 0);
  machine.Out8(p.mode, static_cast<uint8_t>(0x48 | (channel & 3) | modeExtra));
  machine.Out8(p.address, static_cast<uint8_t>(address));
  machine.Out8(p.address, static_cast<uint8_t>(address >> 8));
  machine.Out8(p.count, static_cast<uint8_t>(count));
  machine.Out8(p.count, static_cast<uint8_t>(count >> 8));
  machine.Out8(p.page, static_cast<uint8_t>(physical >> 16));
  machine.Out8(p.mask, static_cast<uint8_t>(channel & 3));
}

TEST(Dma, UploadThroughTheControllerLandsInCardMemory) {
  struct Case {
    int channel;
    uint8_t latch;      // DMA latch code of the channel
    uint32_t cardByte;  // destination in card memory
    uint32_t bytes;
    bool wideData, invert;
  };
  for (const Case c : {Case{1, 1, 0x00000, 4096, false, false}, Case{1, 1, 0x3F800, 0x800, false, true},
                       Case{3, 2, 0x12340, 999, false, true}, Case{5, 3, 0x40020, 2048, true, true},
                       Case{7, 5, 0xC0000, 64, true, false}}) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.PowerUp();
    machine.Out8(ports.Port(0x000), 0x08);  // latches on, the next latch write is the DMA latch
    machine.Out8(ports.Port(0x00B), c.latch);
    constexpr uint32_t kBuffer = 0x90000;
    for (uint32_t i = 0; i < c.bytes; ++i)
      machine.Memory().Write8(kBuffer + i, static_cast<uint8_t>(i * 7 + 3));
    ProgramChannel(machine, c.channel, kBuffer, c.bytes);
    const bool wideChannel = c.channel >= 4;
    const uint32_t start = wideChannel ? (c.cardByte & 0xC0000) | ((c.cardByte & 0x3FFFF) >> 1) : c.cardByte;
    ports.Write16(0x42, static_cast<uint16_t>(start >> 4));
    ports.Write8(0x41, static_cast<uint8_t>((wideChannel ? 0x04 : 0) | 0x21 | (c.invert ? 0x80 : 0) |
                                            (c.wideData ? 0x40 : 0)));
    const uint8_t tcBit = static_cast<uint8_t>(1 << (c.channel & 3));
    EXPECT_EQ(machine.In8(kPorts[c.channel].status) & tcBit, tcBit) << "channel " << c.channel;
    EXPECT_EQ(machine.In8(kPorts[c.channel].status) & tcBit, 0) << "the status read clears it";
    EXPECT_EQ(machine.In8(ports.Port(0x006)) & 0x80, 0x80);
    EXPECT_EQ(ports.Read8(0x41) & 0x40, 0x40) << "terminal-count interrupt";
    EXPECT_EQ(ports.Read8(0x41) & 0x40, 0) << "reading 41h cleared it";
    EXPECT_EQ(machine.In8(ports.Port(0x006)) & 0x80, 0);
    const auto dram = machine.Card().Dram();
    for (uint32_t i = 0; i < c.bytes; ++i) {
      const bool flipped = c.invert && (!c.wideData || (i & 1));
      const uint8_t expected = static_cast<uint8_t>((i * 7 + 3) ^ (flipped ? 0x80 : 0));
      ASSERT_EQ(dram[c.cardByte + i], expected) << "channel " << c.channel << " byte " << i;
    }
    EXPECT_EQ(dram[c.cardByte + c.bytes], 0) << "nothing past the block";
    if (c.cardByte > 0) {
      EXPECT_EQ(dram[c.cardByte - 1], 0);
    }
  }
}

TEST(Dma, MaskedChannelWaitsUntilOpened) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.PowerUp();
  machine.Out8(ports.Port(0x00B), 0x01);
  machine.Memory().Write8(0x5000, 0xAB);
  ProgramChannel(machine, 1, 0x5000, 2);
  machine.Out8(0x0A, 0x05);  // mask channel 1 again
  ports.Write16(0x42, 0x0010);
  ports.Write8(0x41, 0x21);
  EXPECT_EQ(machine.Card().Dram()[0x100], 0);
  EXPECT_EQ(machine.In8(0x08) & 0x02, 0);
  machine.Out8(0x0A, 0x01);
  EXPECT_EQ(machine.Card().Dram()[0x100], 0xAB);
  EXPECT_EQ(machine.In8(0x08) & 0x02, 0x02);
}

TEST(Dma, AutoInitialiseReloadsAtTerminalCount) {
  Machine machine;
  for (int i = 0; i < 4; ++i) machine.Memory().Write8(0x20000 + i, static_cast<uint8_t>(10 + i));
  ProgramChannel(machine, 2, 0x20000, 4, 0x10);
  std::vector<int> pulled;
  for (int i = 0; i < 10; ++i) pulled.push_back(machine.Dma().PullUnit(2)->value);
  EXPECT_EQ(pulled, (std::vector<int>{10, 11, 12, 13, 10, 11, 12, 13, 10, 11}));
  EXPECT_FALSE(machine.Dma().Masked(2));
  ProgramChannel(machine, 2, 0x20000, 2);
  EXPECT_TRUE(machine.Dma().PullUnit(2));
  EXPECT_TRUE(machine.Dma().PullUnit(2)->terminalCount);
  EXPECT_FALSE(machine.Dma().PullUnit(2)) << "without auto-initialise the channel masks itself";
}

TEST(Gf1Dram, InstalledSizeBoundsWhatTheCardHolds) {
  for (const uint32_t kb : {256u, 512u, 1024u}) {
    MachineConfig config;
    config.gusDramKb = kb;
    Machine machine(config);
    Gf1Ports ports(machine);
    const uint32_t last = kb * 1024 - 1;
    ports.PokeDram(last, 0x5A);
    ports.PokeDram((last + 1) & 0xFFFFF, 0xA5);
    EXPECT_EQ(ports.PeekDram(last), 0x5A) << kb;
    if (kb < 1024) {
      EXPECT_EQ(ports.PeekDram(last + 1), 0xFF) << kb;
    }
  }
}

}  // namespace
}  // namespace zorvan::machine
