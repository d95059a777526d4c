#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::PtmCell;
using test_support::PtmLayout;
using test_support::PtmSample;
using PtmLoaderTest = LoaderFixture;

PtmLayout SmallSong() {
  PtmLayout layout;
  layout.channels = 6;
  layout.pans[0] = 2;
  layout.pans[5] = 13;
  layout.orders = {1, 0xFE, 0, 3, 0xFF, 1};  // FEh passed over, FFh ends; 3 is not stored
  layout.patternCount = 2;
  PtmSample looped = Ramp<PtmSample>(300, -100);
  looped.type = 1 | 0x04 | 0x08;
  looped.loopStart = 10;
  looped.loopEnd = 200;
  looped.volume = 70;
  looped.c4Rate = 16726;
  PtmSample wide = Ramp<PtmSample>(64, 0);
  wide.type = 1 | 0x10;
  PtmSample fm = Ramp<PtmSample>(64, 0);
  fm.type = 2;
  layout.samples = {looped, wide, fm, Ramp<PtmSample>(40, 5)};
  layout.cells = {PtmCell{1, 0, 0, 49, 1, 0xF, 0x05, 40},  PtmCell{1, 1, 5, 254, 0, -1, 0, -1},
                  PtmCell{1, 2, 2, -1, 0, 0x10, 0x20, -1}, PtmCell{1, 3, 2, -1, 0, 0x11, 0x43, -1},
                  PtmCell{1, 4, 2, -1, 0, 0x12, 0x25, -1}, PtmCell{1, 5, 2, -1, 0, 0x13, 0x25, -1},
                  PtmCell{1, 63, 7, 61, 4, -1, 0, 64},     PtmCell{0, 63, 3, 120, 4, 0xC, 0x30, -1}};
  return layout;
}

TEST_F(PtmLoaderTest, HeaderOrdersAndCells) {
  ASSERT_EQ(Load(test_support::BuildPtm(SmallSong())), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kPtm);
  EXPECT_STREQ(song().variant.data(), "2.03");
  EXPECT_EQ(song().fileChannelCount, 6);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ(song().orders[1], 0);
  EXPECT_EQ(song().patternCount, 4);
  EXPECT_TRUE(IsNull(song().patterns[3]));
  EXPECT_EQ(song().defaultChannelPanning[0], kPanExplicit + 2);
  EXPECT_EQ(song().defaultChannelPanning[5], kPanExplicit + 13);
  EXPECT_EQ(Row(1, 0)[0], (RowCell{0x40, 0, effect::SetSpeed, 5, 40}));
  EXPECT_EQ(Row(1, 1)[5], (RowCell{kKeyOff, kNoInstrument, effect::None, 0, kNoVolume}));
  EXPECT_EQ(Row(1, 2)[2], (RowCell{kNoNote, kNoInstrument, effect::SetGlobalVolume, 0x20, kNoVolume}));
  EXPECT_EQ(Row(1, 3)[2].effect, effect::Retrigger);
  EXPECT_EQ(Row(1, 4)[2].effect, effect::FineVibrato);
  EXPECT_EQ(Row(1, 5)[2].effect, effect::None);  // a note slide is not played
  EXPECT_EQ(Row(0, 63)[3], (RowCell{0x9B, 3, effect::None, 0, 0x30}));
  EXPECT_EQ(song().channelCount, 6);  // channel 7 lies beyond the file's 6
}

TEST_F(PtmLoaderTest, SamplesAreDeltaDecoded) {
  ASSERT_EQ(Load(test_support::BuildPtm(SmallSong())), PlayerError::kOk);
  const SampleRecord looped = Sample(0);
  EXPECT_EQ(looped.loopMode, 2);
  EXPECT_EQ(looped.loopStart, 10u);
  EXPECT_EQ(looped.length, 200u);
  EXPECT_EQ(looped.volume, 64);
  EXPECT_EQ(looped.periodScale, 2048u);
  EXPECT_EQ(CardBytes(looped.cardStart, 3), (std::vector<uint8_t>{0x9C, 0x9D, 0x9E}));
  EXPECT_EQ(Instrument(1).sampleCount, 0);  // 16-bit
  EXPECT_EQ(Instrument(2).sampleCount, 0);  // not a sample
  EXPECT_EQ(Sample(3).loopMode, 0);
  EXPECT_EQ(CardBytes(Sample(3).cardStart, 2), (std::vector<uint8_t>{5, 6}));
}

TEST_F(PtmLoaderTest, RefusedAndCutFiles) {
  const test_support::Bytes good = test_support::BuildPtm(SmallSong());
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } changes[] = {{"no PTMF", 47, 'G'},    {"no 1Ah", 28, 0},        {"no channels", 38, 0},
                 {"33 channels", 38, 33}, {"129 samples", 34, 129}, {"129 patterns", 36, 129}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    test_support::Bytes bytes = good;
    bytes[c.at] = c.value;
    EXPECT_EQ(Load(bytes), PlayerError::kUnknownFormat);
  }
  // Cut inside the sample headers, inside the second pattern and inside the last sample.
  for (const size_t cut : {size_t{700}, good.size() - 40 - 64 - 64 - 300 - 10, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
  // Without samples after it, only the last pattern's own end tells a cut file.
  PtmLayout patternsOnly = SmallSong();
  patternsOnly.samples.clear();
  const test_support::Bytes whole = test_support::BuildPtm(patternsOnly);
  EXPECT_EQ(Load(whole), PlayerError::kOk);
  ReleaseSongStores(*player);
  EXPECT_EQ(Load(test_support::Bytes(whole.begin(), whole.end() - 3)), PlayerError::kCorruptedModule);
}

}  // namespace
}  // namespace zorvan::player
