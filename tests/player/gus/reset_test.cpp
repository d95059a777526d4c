#include <gtest/gtest.h>

#include "gus_fixture.h"
#include "player/gus/config.h"
#include "player/gus/tables.h"

namespace zorvan::player {
namespace {

// The whole reset, access by access, for a card with `activeVoices` voices, the given latch codes
// and starting volume.
test::CardScript ResetScript(uint8_t activeVoices, uint8_t dmaLatch, uint8_t irqLatch, uint16_t startVolume) {
  test::CardScript s(GusFixture::kPort);
  s.Reg8(0x4C, 0).Delay(60).Reg8(0x4C, 1).Delay(60);
  s.Reg8(0x41, 0).Reg8(0x45, 0).Reg8(0x49, 0);
  s.Reg8(0x0E, static_cast<uint8_t>((activeVoices - 1) | 0xC0));
  s.In8(0x6).ReadReg8(0x41).ReadReg8(0x49).ReadReg8(0x8F);
  for (int voice = 31; voice >= 0; --voice) s.Voice(static_cast<uint8_t>(voice)).Reg8(0x00, 3).Reg8(0x0D, 3);
  s.Out8(0xF, 5).Out8(0x0, 3).Out8(0xB, 0).Out8(0xF, 0).Out8(0x0, 3).Out8(0xB, dmaLatch);
  s.Out8(0x0, 0x43).Out8(0xB, irqLatch).Voice(0).Out8(0x0, 9).Voice(0);
  s.ReadReg8(0x41).ReadReg8(0x49).ReadReg8(0x8F);
  s.Reg8(0x4C, 7);
  for (int voice = 0; voice < activeVoices; ++voice) {
    s.Voice(static_cast<uint8_t>(voice)).Reg8(0x06, 0x1F).Reg16(0x09, startVolume);
  }
  return s;
}

TEST(ResetCard, FourChannelsRunFourteenVoices) {
  GusFixture f;
  f.player.song.channelCount = 4;
  f.player.gus.Config.dma = 1;
  f.player.gus.Config.irq = 7;
  f.player.gus.DmaPrimed = 1;
  ResetCard(f.player);
  // Before playback has built the volume table the start volume is 0 + 20000.
  EXPECT_EQ(f.Compare(ResetScript(14, 1, 4, 0x4E20)), "");
  EXPECT_EQ(f.player.gus.ActiveVoices, 14);
  EXPECT_EQ(f.player.gus.FrequencyConstant, 332528u);
  EXPECT_EQ(f.player.gus.DmaPrimed, 0);
}

TEST(ResetCard, ThirtyTwoChannelsRunThirtyTwoVoices) {
  GusFixture f;
  f.player.song.channelCount = 32;
  f.player.gus.Config.dma = 5;
  f.player.gus.Config.irq = 11;
  BuildScaledVolumeTable(f.player.gus, 64);
  ResetCard(f.player);
  // 4000h + 20000 = 8E20h once the table is built.
  EXPECT_EQ(f.Compare(ResetScript(32, 3, 5, 0x8E20)), "");
  EXPECT_EQ(f.player.gus.FrequencyConstant, 759819u);
}

TEST(ResetCard, LinesAndChannelsTheCardCannotRouteGetLatchZero) {
  GusFixture f;
  f.player.song.channelCount = 20;
  f.player.gus.Config.dma = 200;
  f.player.gus.Config.irq = 19;
  ResetCard(f.player);
  EXPECT_EQ(f.Compare(ResetScript(20, 0, 0, 0x4E20)), "");
  EXPECT_EQ(f.player.gus.FrequencyConstant, 474580u);
}

TEST(ResetCard, NoPortMeansNoAccess) {
  GusFixture f;
  f.player.gus.Config.port = 0;
  f.player.song.channelCount = 8;
  ResetCard(f.player);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.player.gus.ActiveVoices, 14);
}

}  // namespace
}  // namespace zorvan::player
