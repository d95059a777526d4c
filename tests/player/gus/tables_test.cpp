#include "player/gus/tables.h"

#include <gtest/gtest.h>

namespace zorvan::player {
namespace {

TEST(GusTables, VolumeCurveRunsFromSilenceToFullInTwelveBitSteps) {
  EXPECT_EQ(VolumeCurve[0], 0x4000);
  EXPECT_EQ(VolumeCurve[128], 0xE7E0);
  EXPECT_EQ(VolumeCurve[256], 0xF7F0);
  for (int i = 0; i < kVolumeLevels; ++i) {
    EXPECT_EQ(VolumeCurve[i] & 0x000F, 0) << i;
    if (i > 0) {
      EXPECT_GT(VolumeCurve[i], VolumeCurve[i - 1]) << i;
    }
  }
}

TEST(GusTables, ScaledVolumeTableKeepsSilenceAndCompressesAboveIt) {
  GusState gus;
  BuildScaledVolumeTable(gus, 64);
  EXPECT_EQ(gus.ScaledVolumeTable, VolumeCurve);

  BuildScaledVolumeTable(gus, 54);
  EXPECT_EQ(gus.ScaledVolumeTable[0], 0x4000);
  EXPECT_EQ(gus.ScaledVolumeTable[128], 0xCDA5);
  EXPECT_EQ(gus.ScaledVolumeTable[256], 0xDB32);
}

TEST(GusTables, ChannelCountFactorByRange) {
  struct Case {
    int channels;
    uint8_t factor;
  };
  for (const Case& c :
       {Case{1, 64}, Case{5, 64}, Case{6, 63}, Case{9, 62}, Case{11, 61}, Case{13, 60}, Case{14, 59},
        Case{18, 58}, Case{19, 57}, Case{25, 56}, Case{26, 55}, Case{29, 55}, Case{30, 54}, Case{32, 54}}) {
    EXPECT_EQ(ChannelCountFactor[c.channels - 1], c.factor) << c.channels;
  }
}

TEST(GusTables, FrequencyControlFromPeriod) {
  struct Case {
    int voices;
    uint32_t period;
    uint16_t control;
  };
  for (const Case& c : {Case{4, 1712, 194}, Case{14, 1712, 194}, Case{14, 856, 388}, Case{32, 1712, 443},
                        // quotients above FFFFh reach the card as their low 16 bits: 83132
                        Case{14, 4, 0x44BC}}) {
    EXPECT_EQ(FrequencyControlValue(FrequencyConstantTable[c.voices], c.period), c.control)
        << c.voices << " voices, period " << c.period;
  }
  EXPECT_EQ(FrequencyConstantTable[32], 759819u);
  EXPECT_EQ(FrequencyConstantTable[0], 332528u);
}

TEST(GusTables, EveryFrequencyConstantMatchesTheOutputRateOfItsVoiceCount) {
  // constant x output rate stays near 1.466e10, the output rate being 617400 / voices Hz.
  for (int voices = 14; voices <= kCardVoices; ++voices) {
    const double product = FrequencyConstantTable[voices] * (617400.0 / voices);
    EXPECT_NEAR(product / 1.466e10, 1.0, 0.005) << voices;
  }
}

}  // namespace
}  // namespace zorvan::player
