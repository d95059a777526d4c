#include <gtest/gtest.h>

#include "gus_fixture.h"
#include "machine/device.h"
#include "player/gus/card_memory.h"

namespace zorvan::player {
namespace {

constexpr uint32_t kBuffer = uint32_t{kScratchSegment} << 4;

// The accesses of one DMA block: the controller programmed for the buffer at 90000h, the card's
// start address and control, the wait (one status read, which the bus answers at once) and the
// acknowledgement.
void ExpectTransfer(test::CardScript& s, unsigned channel, uint32_t count, uint16_t cardStart,
                    uint8_t control) {
  const bool word = channel >= 4;
  const uint16_t addressPort[8] = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
  const uint16_t pagePort[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
  const uint16_t address = word ? 0x8000 : 0x0000;  // 90000h, in words on the second controller
  const uint16_t countRegister = static_cast<uint16_t>(word ? count / 2 - 1 : count - 1);
  s.ReadReg8(0x41).In8(0x6);
  s.PortOut8(word ? 0xD4 : 0x0A, static_cast<uint8_t>(channel | 4));
  s.PortOut8(word ? 0xD8 : 0x0C, 0);
  s.PortOut8(word ? 0xD6 : 0x0B, static_cast<uint8_t>(0x48 | (channel & 3)));
  s.PortOut8(addressPort[channel], static_cast<uint8_t>(address));
  s.PortOut8(addressPort[channel], static_cast<uint8_t>(address >> 8));
  s.PortOut8(static_cast<uint16_t>(addressPort[channel] + (word ? 2 : 1)),
             static_cast<uint8_t>(countRegister));
  s.PortOut8(static_cast<uint16_t>(addressPort[channel] + (word ? 2 : 1)),
             static_cast<uint8_t>(countRegister >> 8));
  s.PortOut8(pagePort[channel], 0x09);
  s.PortOut8(word ? 0xD4 : 0x0A, static_cast<uint8_t>(channel & 3));
  s.Reg16(0x42, cardStart).Reg8(0x41, control);
  s.PortIn8(word ? 0xD0 : 0x08);
  s.ReadReg8(0x41).In8(0x6);
}

void ExpectPriming(test::CardScript& s, unsigned channel) {
  const bool word = channel >= 4;
  const uint16_t addressPort[8] = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
  const uint16_t pagePort[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
  for (int i = 0; i < 4; ++i) {
    s.ReadReg8(0x41).In8(0x6);
    s.PortOut8(word ? 0xD4 : 0x0A, static_cast<uint8_t>(channel | 4));
    s.PortOut8(word ? 0xD8 : 0x0C, 0);
    s.PortOut8(word ? 0xD6 : 0x0B, static_cast<uint8_t>(0x48 | (channel & 3)));
    s.PortOut8(addressPort[channel], 0).PortOut8(addressPort[channel], 0);
    const uint16_t countPort = static_cast<uint16_t>(addressPort[channel] + (word ? 2 : 1));
    s.PortOut8(countPort, 1).PortOut8(countPort, 0);
    s.PortOut8(pagePort[channel], 0);
    s.PortOut8(word ? 0xD4 : 0x0A, static_cast<uint8_t>(channel & 3));
    s.Reg16(0x42, 0).Reg8(0x41, static_cast<uint8_t>((channel & 4) | 0x21));
    s.PortIn8(word ? 0xD0 : 0x08);
    s.ReadReg8(0x41).In8(0x6);
  }
}

struct DmaFixture : GusFixture {
  explicit DmaFixture(uint16_t channel, bool primed = true) {
    player.gus.Config.dma = channel;
    player.gus.UseDma = 1;
    player.gus.DmaPrimed = primed ? 1 : 0;
    // The card's DMA latch routed to the channel, as ResetCard leaves it.
    constexpr uint8_t kLatchCode[8] = {0, 1, 0, 2, 0, 3, 4, 5};
    machine.Out8(kPort + 0x0, 0x08);
    machine.Out8(kPort + 0xB, kLatchCode[channel & 7]);
    // The BIOS's timer tick stays out of the recorded sequences (a lost transfer polls for long).
    machine.Out8(0x21, static_cast<uint8_t>(machine.In8(0x21) | 0x01));
    log.clear();
  }
};

TEST(UploadSample, FirstDmaUploadAfterResetIsPrimedWithFourTinyTransfers) {
  DmaFixture f(1, false);
  UploadSample(f.player, 0, 0x100, false, true);
  test::CardScript s = f.Script();
  ExpectPriming(s, 1);
  ExpectTransfer(s, 1, 0x100, 0x0000, 0xA1);
  EXPECT_EQ(f.Compare(s), "");
  EXPECT_EQ(f.player.gus.DmaPrimed, 1);

  UploadSample(f.player, 0x100, 0x100, false, false);
  test::CardScript again = f.Script();
  ExpectTransfer(again, 1, 0x100, 0x0010, 0x21);
  EXPECT_EQ(f.Compare(again), "");
}

TEST(UploadSample, DmaBlockCrossingABankGoesInTwoWithTheRestMovedToTheBufferStart) {
  DmaFixture f(1);
  for (uint32_t k = 0; k < 0x1000; ++k) f.machine.Memory().Write8(kBuffer + k, static_cast<uint8_t>(k >> 4));
  UploadSample(f.player, 0x3F800, 0x1000, false, false);
  test::CardScript s = f.Script();
  ExpectTransfer(s, 1, 0x800, 0x3F80, 0x21);
  ExpectTransfer(s, 1, 0x800, 0x4000, 0x21);
  EXPECT_EQ(f.Compare(s), "");
  EXPECT_EQ(f.machine.Memory().Read8(kBuffer), 0x80);
  EXPECT_EQ(f.machine.Memory().Read8(kBuffer + 0x7FF), 0xFF);
}

// The second part starts on the card's 32-byte DMA boundary: a part at +FFFCh would land at
// +FFF0h, over the first part's end.
TEST(UploadSample, FullBufferByDmaGoesAsFFE0hBytesAndThen32) {
  DmaFixture f(1);
  for (uint32_t k = 0; k < 32; ++k)
    f.machine.Memory().Write8(kBuffer + 0xFFE0 + k, static_cast<uint8_t>(0xA0 + k));
  UploadSample(f.player, 0x20000, 65535, false, false);  // rounded up to 65536
  test::CardScript s = f.Script();
  ExpectTransfer(s, 1, 0xFFE0, 0x2000, 0x21);
  ExpectTransfer(s, 1, 32, 0x2FFE, 0x21);
  EXPECT_EQ(f.Compare(s), "");
  EXPECT_EQ(f.machine.Memory().Read8(kBuffer + 31), 0xBF);
}

TEST(UploadSample, SixteenBitChannelCountsWordsAndHalvesTheOffsetInTheBank) {
  DmaFixture f(5);
  UploadSample(f.player, 0x40040, 0x200, true, false);
  test::CardScript s = f.Script();
  // (40040h AND C0000h) OR (40h >> 1) = 40020h, in 16-byte units 4002h.
  ExpectTransfer(s, 5, 0x200, 0x4002, 0x65);
  EXPECT_EQ(f.Compare(s), "");
}

TEST(UploadSample, ProgrammedIoWritesEveryByteWithBit7Inverted) {
  GusFixture f;
  f.machine.Memory().Write8(kBuffer, 0x00);
  f.machine.Memory().Write8(kBuffer + 1, 0xFF);
  f.machine.Memory().Write8(kBuffer + 2, 0x7F);
  UploadSample(f.player, 0x1FFFF, 3, false, true);
  EXPECT_EQ(f.Compare(f.Script()
                          .Reg16(0x43, 0xFFFF)
                          .Reg8(0x44, 0x01)
                          .Out8(0x107, 0x80)
                          .Reg16(0x43, 0x0000)
                          .Reg8(0x44, 0x02)
                          .Out8(0x107, 0x7F)
                          .Reg16(0x43, 0x0001)
                          .Reg8(0x44, 0x02)
                          .Out8(0x107, 0xFF)),
            "");
}

// Unsigned 16-bit data become signed by flipping the top bit of each sample, the high byte's bit
// 7: byte by byte the same happens as in the card's DMA engine.
TEST(UploadSample, InvertedSixteenBitDataLandTheSameByteByByteAndByDma) {
  const uint8_t words[8] = {0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0xFF, 0xFF};
  const std::vector<uint8_t> expected = {0x00, 0x00, 0xFF, 0xFF, 0x34, 0x92, 0xFF, 0x7F};
  GusFixture pio;
  DmaFixture dma(1);
  for (GusFixture* f : {&pio, static_cast<GusFixture*>(&dma)}) {
    for (uint32_t k = 0; k < 8; ++k) f->machine.Memory().Write8(kBuffer + k, words[k]);
    UploadSample(f->player, 0x100, 8, true, true);
    std::vector<uint8_t> card;
    for (uint32_t k = 0; k < 8; ++k) card.push_back(ReadCardByte(f->player, 0x100 + k));
    EXPECT_EQ(card, expected) << (f == &pio ? "byte by byte" : "by DMA");
  }
}

TEST(UploadSample, NothingIsWrittenAtOrPastTheEndOfCardMemory) {
  GusFixture f;
  UploadSample(f.player, kNoCardPlace, 0x100, false, false);
  EXPECT_TRUE(f.log.empty());
  UploadSample(f.player, 0xFFFFF, 0x100, false, false);
  EXPECT_EQ(f.Compare(f.Script().Reg16(0x43, 0xFFFF).Reg8(0x44, 0x0F).Out8(0x107, 0)), "");
}

// A DMA controller status register that never shows terminal count.
class StuckStatus final : public machine::IoDevice {
 public:
  uint8_t Read8(uint16_t) override { return 0; }
  void Write8(uint16_t, uint8_t) override {}
};

TEST(UploadSample, LostDmaTransferIsWrittenByteByByteAndTheLoadGoesOnWithoutDma) {
  DmaFixture f(3);
  StuckStatus stuck;
  f.machine.Bus().Attach(stuck, 0x08, 0x08);
  f.machine.Memory().Write8(kBuffer, 0x12);
  f.machine.Memory().Write8(kBuffer + 1, 0x34);
  UploadSample(f.player, 0x100, 2, false, true);
  EXPECT_EQ(f.player.gus.UseDma, 0);
  EXPECT_TRUE(f.machine.InterruptsEnabled());
  // After the given-up transfer: mask the channel, stop the card's DMA, acknowledge, then bytes.
  ASSERT_GT(f.log.size(), 17u);
  const std::vector<machine::BusAccess> tail(f.log.end() - 17, f.log.end());
  f.log = tail;
  EXPECT_EQ(f.Compare(f.Script()
                          .PortIn8(0x08)
                          .PortOut8(0x0A, 3 | 4)
                          .Reg8(0x41, 0)
                          .ReadReg8(0x41)
                          .In8(0x6)
                          .Reg16(0x43, 0x0100)
                          .Reg8(0x44, 0)
                          .Out8(0x107, 0x92)
                          .Reg16(0x43, 0x0101)
                          .Reg8(0x44, 0)
                          .Out8(0x107, 0xB4)),
            "");
}

// After a looping sample's end comes its loop start again; after a sample without a loop, silence.
TEST(FixLoopEnds, RepeatsTheLoopStartOrSilencesTheEnd) {
  constexpr uint32_t kZeros = 0xFFFFFFFF;
  struct Case {
    uint32_t cardStart;
    uint32_t length;
    uint32_t loopStart;
    uint8_t loopMode;
    uint8_t is16Bit;
    uint32_t source;  // first byte copied to cardStart + length, or kZeros when zeros are written
  };
  const Case cases[] = {
      {0, 100, 0, 0, 0, kZeros},       {0x1000, 100, 40, 1, 0, 0x1028}, {0x1000, 100, 40, 2, 2, 0x1028},
      {0x2000, 200, 50, 1, 1, 0x2032}, {0x2000, 200, 50, 2, 1, 0x20C6},  // ping-pong 16-bit: its last sample
      {0x2000, 200, 0, 0, 1, kZeros},
  };
  for (const Case& c : cases) {
    GusFixture f;
    // One instrument with one sample, at 2000h:0000 in conventional memory.
    constexpr uint32_t kAt = 0x20000;
    InstrumentRecord instrument;
    instrument.sampleCount = 1;
    WriteInstrument(f.machine.Memory(), kAt, instrument);
    SampleRecord sample;
    sample.cardStart = c.cardStart;
    sample.length = c.length;
    sample.loopStart = c.loopStart;
    sample.loopMode = c.loopMode;
    sample.is16Bit = c.is16Bit;
    WriteSample(f.machine.Memory(), SampleRecordAddress(f.machine.Memory(), kAt, 0), sample);
    f.player.song.instrumentCount = 1;
    f.player.song.instruments[0] = NormalisedPointer(kAt);

    FixLoopEnds(f.player);
    const uint32_t target = c.cardStart + c.length;
    test::CardScript s = f.Script();
    const int bytes = c.is16Bit == 1 ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
      if (c.source != kZeros) s.Reg16(0x43, static_cast<uint16_t>(c.source + i)).Reg8(0x44, 0).In8(0x107);
      // Card memory starts cleared, so a copied byte is 0 too.
      s.Reg16(0x43, static_cast<uint16_t>(target + i)).Reg8(0x44, 0).Out8(0x107, 0x00);
    }
    EXPECT_EQ(f.Compare(s), "") << std::hex << c.cardStart;
  }
}

TEST(FixLoopEnds, SampleWithoutAPlaceIsLeftAlone) {
  GusFixture f;
  constexpr uint32_t kAt = 0x20000;
  InstrumentRecord instrument;
  instrument.sampleCount = 1;
  WriteInstrument(f.machine.Memory(), kAt, instrument);
  SampleRecord sample;
  sample.cardStart = kNoCardPlace;
  sample.length = 100;
  WriteSample(f.machine.Memory(), SampleRecordAddress(f.machine.Memory(), kAt, 0), sample);
  f.player.song.instrumentCount = 1;
  f.player.song.instruments[0] = NormalisedPointer(kAt);
  FixLoopEnds(f.player);
  EXPECT_TRUE(f.log.empty());
}

}  // namespace
}  // namespace zorvan::player
