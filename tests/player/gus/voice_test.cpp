#include "player/gus/voice.h"

#include <gtest/gtest.h>

#include "gus_fixture.h"

namespace zorvan::player {
namespace {

TEST(Voice, SelectAndStop) {
  GusFixture f;
  SelectVoice(f.player, 17);
  StopVoice(f.player);
  EXPECT_EQ(f.Compare(f.Script().Voice(17).Reg8(0x00, 3).Reg8(0x0D, 3)), "");
}

TEST(Voice, PositionRegistersForEightAndSixteenBitData) {
  struct Case {
    uint32_t byteAddress;
    bool sixteenBit;
    uint32_t cardAddress;
    uint16_t high;
    uint16_t low;
  };
  for (const Case& c :
       {Case{0x12345, false, 0x12345, 0x0246, 0x8A00}, Case{0x40010, true, 0x40008, 0x0800, 0x1000},
        Case{0xFFFFF, false, 0xFFFFF, 0x1FFF, 0xFE00}, Case{0xFFFFE, true, 0xDFFFF, 0x1BFF, 0xFE00}}) {
    GusFixture f;
    EXPECT_EQ(CardAddress(c.byteAddress, c.sixteenBit), c.cardAddress);
    SetVoicePosition(f.player, CardAddress(c.byteAddress, c.sixteenBit));
    EXPECT_EQ(f.Compare(f.Script().Reg16(0x0A, c.high).Reg16(0x0B, c.low).Delay(6)), "")
        << std::hex << c.byteAddress;
  }
}

TEST(Voice, PrepareLeavesTheVoiceStoppedWithAllThreeAddresses) {
  GusFixture f;
  PrepareVoice(f.player, 0x12345, 0x23456, 0x1FF80);
  EXPECT_EQ(f.Compare(f.Script()
                          .Reg8(0x00, 3)
                          .Delay(6)
                          .Reg16(0x0A, 0x0246)
                          .Reg16(0x0B, 0x8A00)
                          .Delay(6)
                          .Reg16(0x04, 0x0468)
                          .Reg16(0x05, 0xAC00)
                          .Reg16(0x02, 0x03FF)
                          .Reg16(0x03, 0x0000)
                          .Reg8(0x00, 3)),
            "");
}

TEST(Voice, StartFrequencyAndPan) {
  GusFixture f;
  StartVoice(f.player, 0x1C);
  SetVoiceFrequency(f.player, 443);
  SetVoicePan(f.player, 8);
  EXPECT_EQ(f.Compare(f.Script().Reg8(0x00, 0x1C).Delay(6).Reg16(0x01, 443).Reg8(0x0C, 8)), "");
}

// Whether a voice reaches its end within five interrupts of 800 us: at 14 voices the card puts out
// 44100 frames a second, so 176 of them, each moving the address by FC/1024 samples.
TEST(Voice, EndWithinInterruptsFromPositionFrequencyAndRate) {
  struct Case {
    uint32_t samplesLeft;
    uint16_t frequency;
    bool ends;
  };
  for (const Case& c : {Case{176, 1024, true}, Case{177, 1024, false}, Case{352, 2048, true},
                        Case{353, 2048, false}, Case{0, 0, true}}) {
    GusFixture f;
    f.player.gus.ActiveVoices = 14;
    f.player.gus.InterruptRate = 1250;
    f.machine.Bus().StopRecording();
    SelectVoice(f.player, 3);
    PrepareVoice(f.player, 0x12345, 0x12345 + c.samplesLeft, 0x12345);
    SetVoiceFrequency(f.player, c.frequency);
    EXPECT_EQ(VoiceEndsWithin(f.player, 0x12345 + c.samplesLeft, 5), c.ends) << c.samplesLeft;
  }
}

TEST(Voice, ModeFromLoopAndWidth) {
  struct Case {
    uint8_t loopMode;
    bool sixteenBit;
    uint8_t mode;
  };
  for (const Case& c :
       {Case{0, false, 0x00}, Case{1, false, 0x08}, Case{2, false, 0x18}, Case{3, false, 0x18},
        Case{0, true, 0x04}, Case{1, true, 0x0C}, Case{2, true, 0x1C}}) {
    EXPECT_EQ(VoiceMode(c.loopMode, c.sixteenBit), c.mode) << int{c.loopMode} << c.sixteenBit;
  }
}

TEST(Voice, VolumeRampDirectionAndBounds) {
  struct Case {
    uint16_t from;
    uint16_t to;
    bool ramps;
    uint16_t lower;
    uint16_t upper;
    uint8_t direction;
  };
  const Case cases[] = {
      {0xE7E0, 0xE7E0, false, 0, 0, 0},
      {0xE700, 0xE7F0, false, 0, 0, 0},  // same high byte: set at once
      {0xD7C0, 0xE7E0, true, 0xD7C0, 0xE7E0, 0x00},
      {0xE7E0, 0xD7C0, true, 0xD7C0, 0xE7E0, 0x40},
  };
  for (const Case& c : cases) {
    GusFixture f;
    RampVoiceVolume(f.player, c.from, c.to);
    test::CardScript s = f.Script();
    s.Reg8(0x0D, 3);
    if (c.ramps) {
      s.Reg16(0x07, c.lower).Reg16(0x08, c.upper).Reg8(0x0D, c.direction);
    } else {
      s.Reg16(0x09, c.to);
    }
    EXPECT_EQ(f.Compare(s), "") << std::hex << c.from << " -> " << c.to;
  }
}

TEST(Voice, RampToSilenceGoesDownToTheTablesSilenceEntry) {
  GusFixture f;
  f.player.gus.ScaledVolumeTable[0] = 0x4000;
  RampVoiceToSilence(f.player, 0xCDA5);
  EXPECT_EQ(f.Compare(f.Script().Reg8(0x0D, 3).Reg16(0x07, 0x4000).Reg16(0x08, 0xCDA5).Reg8(0x0D, 0x40)), "");
}

}  // namespace
}  // namespace zorvan::player
