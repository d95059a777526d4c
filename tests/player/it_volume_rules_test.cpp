// IT's volume rules in the engine: channel volumes, sample global volumes, and the fade-out a
// key-off starts without a volume envelope.

#include "player/engine_fixture.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

struct ItVolumeRig : EngineRig {
  ItVolumeRig() {
    song.format = ModuleFormat::kIt;
    song.channelVolumes = 1;
    song.keyOffFades = 1;
    song.defaultChannelVolume.fill(64);
    for (auto& slots : song.sampleGlobalVolume) slots.fill(64);
  }
};

struct ItVolumeFixture : ::testing::Test, ItVolumeRig {};

TEST_F(ItVolumeFixture, ChannelAndSampleGlobalVolumesScaleTheLevel) {
  song.defaultChannelVolume[0] = 32;
  song.sampleGlobalVolume[0][0] = 32;
  AddSampleInstrument(PlainSample());
  AddPattern({{{0, Note(kC4)}}});
  StartAndPlayFirstRow();
  EXPECT_EQ(Ch(0).volumeLevel, 64);
  song.channelVolumes = 0;  // the other formats: the tables change nothing
  Ticks(1);
  EXPECT_EQ(Ch(0).volumeLevel, 256);
}

TEST_F(ItVolumeFixture, ChannelVolumeCommands) {
  AddSampleInstrument(PlainSample());
  AddPattern({{{0, Note(kC4, 0, effect::SetChannelVolume, 40)}},
              {{0, Effect(effect::ChannelVolumeSlide, 0x03)}},
              {{0, Effect(effect::ChannelVolumeSlide, 0x2F)}},
              {{0, Effect(effect::SetChannelVolume, 65)}}},
             4);
  song.initialSpeed = 3;
  StartAndPlayFirstRow();
  EXPECT_EQ(Ch(0).channelVolume, 40);
  Ticks(3);  // the slide's row tick: nothing yet
  EXPECT_EQ(Ch(0).channelVolume, 40);
  Ticks(2);  // 3 down on each later tick
  EXPECT_EQ(Ch(0).channelVolume, 34);
  Ticks(1);  // a fine slide acts once, on the row tick
  EXPECT_EQ(Ch(0).channelVolume, 36);
  Ticks(5);  // beyond 64 is no volume
  EXPECT_EQ(Ch(0).channelVolume, 36);
}

TEST_F(ItVolumeFixture, KeyOffWithoutVolumeEnvelopeFades) {
  EnvelopeBlock block;
  block.fadeout = 0x2000;
  AddEnvelopeInstrument(block, PlainSample());
  AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}});
  song.initialSpeed = 2;
  StartAndPlayFirstRow();
  Ticks(2);
  std::vector<int> levels = {Ch(0).volumeLevel};
  for (int t = 0; t < 4; ++t) {
    Ticks(1);
    levels.push_back(Ch(0).volumeLevel);
  }
  EXPECT_EQ(levels, (std::vector<int>{192, 128, 64, 0, 0}));
}

}  // namespace
}  // namespace zorvan::player::test

namespace zorvan::player::test {
namespace {

TEST_F(ItVolumeFixture, EnvelopeEndStartsTheFade) {
  EnvelopeBlock block;
  block.fadeout = 0x4000;
  block.volEnvFlags = 1;
  block.volEnvPointCount = 2;
  block.volEnvX = {0, 2};
  block.volEnvY = {64, 64};
  AddEnvelopeInstrument(block, PlainSample());
  AddPattern({{{0, Note(kC4)}}});
  StartAndPlayFirstRow();
  std::vector<int> levels = {Ch(0).volumeLevel};
  for (int t = 0; t < 4; ++t) {
    Ticks(1);
    levels.push_back(Ch(0).volumeLevel);
  }
  EXPECT_EQ(levels, (std::vector<int>{256, 256, 128, 0, 0}));
}

}  // namespace
}  // namespace zorvan::player::test
