#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::OktCell;
using test_support::OktLayout;
using test_support::OktSample;
using OktLoaderTest = LoaderFixture;

OktLayout SplitSong() {
  OktLayout layout;
  layout.splitVoices = {0, 1, 0, 1};  // 6 channels: L, R R, R, L L
  layout.speed = 4;
  layout.patternRows = {64, 32};
  layout.orders = {1, 0, 3};  // 3 is not stored
  OktSample looped = Ramp<OktSample>(300, -100);
  looped.loopStartWords = 5;
  looped.loopLengthWords = 95;
  looped.volume = 70;
  layout.samples = {looped, OktSample{}, Ramp<OktSample>(40, 5)};
  layout.cells = {
      OktCell{1, 0, 0, 13, 2, 28, 0x03},  // C-4 with sample 2, speed 3
      OktCell{1, 1, 0, 0, 0, 1, 0x10},    // period down
      OktCell{1, 2, 0, 0, 0, 31, 0x20},   // volume 20h
      OktCell{1, 3, 0, 0, 0, 31, 0x43},   // slide down by 3 a tick
      OktCell{1, 4, 0, 0, 0, 31, 0x72},   // up by 2 once
      OktCell{1, 5, 0, 0, 0, 25, 0x01},   // jump to order 1
      OktCell{1, 6, 0, 0, 0, 10, 0x37},   // an arpeggio of its own: not played
      OktCell{1, 31, 5, 36, 0, 0, 0},
  };
  return layout;
}

TEST_F(OktLoaderTest, ChunksBecomeTheSong) {
  ASSERT_EQ(Load(test_support::BuildOkt(SplitSong())), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kOkt);
  EXPECT_STREQ(song().variant.data(), "6 channels");
  EXPECT_EQ(song().fileChannelCount, 6);
  const std::array<uint8_t, 6> pans = {kPanLeft, kPanRight, kPanRight, kPanRight, kPanLeft, kPanLeft};
  for (unsigned c = 0; c < 6; ++c) EXPECT_EQ(song().defaultChannelPanning[c], pans[c]);
  EXPECT_EQ(song().initialSpeed, 4);
  EXPECT_EQ(song().initialTempo, 125);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ(song().patternCount, 4);
  EXPECT_TRUE(IsNull(song().patterns[3]));
  EXPECT_EQ(song().patternLastRow[0], 63);
  EXPECT_EQ(song().patternLastRow[1], 31);
  EXPECT_EQ(Row(1, 0)[0], (RowCell{0x40, 2, effect::SetSpeed, 3, kNoVolume}));
  EXPECT_EQ(Row(1, 1)[0], (RowCell{kNoNote, kNoInstrument, effect::PortaUp, 0x10, kNoVolume}));
  EXPECT_EQ(Row(1, 2)[0], (RowCell{kNoNote, kNoInstrument, effect::None, 0, 0x20}));
  EXPECT_EQ(Row(1, 3)[0], (RowCell{kNoNote, kNoInstrument, effect::VolumeSlide, 0x03, kNoVolume}));
  EXPECT_EQ(Row(1, 4)[0], (RowCell{kNoNote, kNoInstrument, effect::FineVolumeUp, 0x02, kNoVolume}));
  EXPECT_EQ(Row(1, 5)[0], (RowCell{kNoNote, kNoInstrument, effect::PositionJump, 0x01, kNoVolume}));
  EXPECT_TRUE(Row(1, 6)[0].IsEmpty());
  EXPECT_EQ(Row(1, 31)[5], (RowCell{0x5B, 0, effect::None, 0, kNoVolume}));
  EXPECT_EQ(song().channelCount, 6);
}

TEST_F(OktLoaderTest, SamplesTakeTheDataChunksInTurn) {
  ASSERT_EQ(Load(test_support::BuildOkt(SplitSong())), PlayerError::kOk);
  const SampleRecord looped = Sample(0);
  EXPECT_EQ(looped.loopMode, 1);
  EXPECT_EQ(looped.loopStart, 10u);
  EXPECT_EQ(looped.length, 200u);
  EXPECT_EQ(looped.volume, 64);
  EXPECT_EQ(looped.periodScale, 4096u);
  EXPECT_EQ(CardBytes(looped.cardStart, 3), (std::vector<uint8_t>{0x9C, 0x9D, 0x9E}));
  EXPECT_EQ(Instrument(1).sampleCount, 0);  // no data, no chunk
  EXPECT_EQ(Sample(2).loopMode, 0);
  EXPECT_EQ(CardBytes(Sample(2).cardStart, 2), (std::vector<uint8_t>{5, 6}));
  EXPECT_EQ(song().instrumentCount, 36);
}

TEST_F(OktLoaderTest, RefusedAndCutFiles) {
  const test_support::Bytes good = test_support::BuildOkt(SplitSong());
  test_support::Bytes renamed = good;
  renamed[3] = 'U';
  EXPECT_EQ(Load(renamed), PlayerError::kUnknownFormat);
  const std::string text = "OKTA is a tag; this is only a text that names it.\n";
  EXPECT_EQ(Load(test_support::Bytes(text.begin(), text.end())), PlayerError::kUnknownFormat);
  // Cut inside the sample headers, inside a pattern chunk, inside the last sample's data and in
  // the middle of a chunk header; and a song without its order chunk.
  test_support::Bytes noOrders = good;
  noOrders[8 + 16 + 8 + 1152 + 8 + 2 + 8 + 2 + 8 + 2] = 'X';  // PATT -> XATT
  for (const test_support::Bytes& bytes : {test_support::Bytes(good.begin(), good.begin() + 500),
                                           test_support::Bytes(good.begin(), good.end() - 400),
                                           test_support::Bytes(good.begin(), good.end() - 1), noOrders}) {
    EXPECT_EQ(Load(bytes), PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
  OktLayout headerOnly = SplitSong();
  headerOnly.samples.clear();
  test_support::Bytes whole = test_support::BuildOkt(headerOnly);
  whole.resize(whole.size() + 4, 'S');  // a chunk header cut after its name
  EXPECT_EQ(Load(whole), PlayerError::kCorruptedModule);
}

}  // namespace
}  // namespace zorvan::player
