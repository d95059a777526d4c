#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::MtmCell;
using test_support::MtmLayout;
using test_support::MtmSample;
using MtmLoaderTest = LoaderFixture;

MtmSample SampleOfBytes(size_t count, uint8_t first) {
  MtmSample sample;
  for (size_t k = 0; k < count; ++k) sample.data.push_back(static_cast<uint8_t>(first + k));
  return sample;
}

// Two patterns from three tracks: pattern 0 plays track 1 on channel 0 and track 2 on channel 5,
// pattern 1 plays track 2 again on channel 1, and track 3 on channel 7, beyond the 6 channels.
MtmLayout TrackedSong() {
  MtmLayout layout;
  layout.channels = 6;
  layout.rowsPerTrack = 48;
  layout.pans[0] = 3;
  layout.pans[5] = 15;
  layout.orders = {1, 0, 1, 4};  // pattern 4 is not stored
  layout.comment = "a comment the loader passes over";
  MtmSample looped = SampleOfBytes(300, 0x80);
  looped.loopStart = 100;
  looped.loopEnd = 200;
  looped.finetune = 0x0F;  // -1
  looped.volume = 50;
  MtmSample wide = SampleOfBytes(64, 0);
  wide.attribute = 1;
  layout.samples = {looped, wide, SampleOfBytes(20, 0x90)};
  layout.tracks = {{MtmCell{0, 24, 1, 0xF, 0x03}, MtmCell{47, 36, 3, 0xC, 0x50}},
                   {MtmCell{5, 1, 0, 0xE, 0xD2}},
                   {MtmCell{0, 24, 1, 0, 0}}};
  std::array<uint16_t, 32> first{}, second{};
  first[0] = 1;
  first[5] = 2;
  second[1] = 2;
  second[7] = 3;
  layout.patternTracks = {first, second};
  return layout;
}

TEST_F(MtmLoaderTest, TracksBecomePatterns) {
  ASSERT_EQ(Load(test_support::BuildMtm(TrackedSong())), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kMtm);
  EXPECT_STREQ(song().variant.data(), "1.0");
  EXPECT_EQ(song().fileChannelCount, 6);
  EXPECT_EQ(song().channelCount, 6);
  EXPECT_EQ(song().songLength, 4);
  EXPECT_EQ(song().patternCount, 5);
  EXPECT_TRUE(IsNull(song().patterns[4]));
  EXPECT_EQ(song().patternLastRow[0], 47);
  EXPECT_EQ(song().defaultChannelPanning[0], kPanExplicit + 3);
  EXPECT_EQ(song().defaultChannelPanning[5], kPanExplicit + 15);
  EXPECT_EQ(Row(0, 0)[0], (RowCell{0x40, 0, effect::SetSpeed, 3, kNoVolume}));
  EXPECT_EQ(Row(0, 47)[0], (RowCell{0x50, 2, effect::None, 0, 64}));
  EXPECT_EQ(Row(0, 5)[5], (RowCell{0x21, kNoInstrument, effect::NoteDelay, 0x82, kNoVolume}));
  EXPECT_EQ(Row(1, 5)[1], Row(0, 5)[5]);
  EXPECT_TRUE(Row(1, 0)[7].IsEmpty());
}

TEST_F(MtmLoaderTest, SamplesAreSignedOnTheCardAndSixteenBitOnesLeftOut) {
  ASSERT_EQ(Load(test_support::BuildMtm(TrackedSong())), PlayerError::kOk);
  ASSERT_EQ(song().instrumentCount, 3);
  const SampleRecord looped = Sample(0);
  EXPECT_EQ(looped.loopMode, 1);
  EXPECT_EQ(looped.loopStart, 100u);
  EXPECT_EQ(looped.length, 200u);
  EXPECT_EQ(looped.volume, 50);
  EXPECT_EQ(looped.periodScale, PeriodScaleFromRate(FinetuneRateTable[128 - 16]));
  EXPECT_EQ(CardBytes(looped.cardStart, 2), (std::vector<uint8_t>{0x00, 0x01}));
  EXPECT_EQ(Instrument(1).sampleCount, 0);
  // The third sample's data is found past the 16-bit one's bytes.
  EXPECT_EQ(Sample(2).loopMode, 0);
  EXPECT_EQ(CardBytes(Sample(2).cardStart, 2), (std::vector<uint8_t>{0x10, 0x11}));
}

TEST_F(MtmLoaderTest, RefusedCutAndInconsistentFiles) {
  const test_support::Bytes good = test_support::BuildMtm(TrackedSong());
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
    PlayerError result;
  } changes[] = {
      {"no mark", 2, 'X', PlayerError::kUnknownFormat},
      {"no channels", 33, 0, PlayerError::kUnknownFormat},
      {"33 channels", 33, 33, PlayerError::kUnknownFormat},
      {"65 rows a track", 32, 65, PlayerError::kUnknownFormat},
      {"129 samples", 30, 129, PlayerError::kUnknownFormat},
      // The second pattern's channel 1 names track 9 of 3 (back from the end over the sample data,
      // the comment and the second pattern's track numbers).
      {"a track beyond those stored", good.size() - (300 + 64 + 20) - 32 - 64 + 2, 9,
       PlayerError::kCorruptedModule},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    test_support::Bytes bytes = good;
    bytes[c.at] = c.value;
    EXPECT_EQ(Load(bytes), c.result);
    ReleaseSongStores(*player);
  }
  for (const size_t cut : {size_t{100}, size_t{400}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
}

}  // namespace
}  // namespace zorvan::player
