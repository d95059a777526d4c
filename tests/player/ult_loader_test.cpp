#include <tuple>

#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::UltCell;
using test_support::UltLayout;
using test_support::UltSample;
using UltLoaderTest = LoaderFixture;

UltLayout SmallSong() {
  UltLayout layout;
  layout.text = {"a line of song text", "and another"};
  layout.channels = 5;
  layout.pans = {0, 15, 3};
  layout.patternCount = 2;
  layout.orders = {1, 0, 4};  // 4 is not stored
  UltSample looped = Ramp<UltSample>(300, -100);
  looped.flags = 0x08 | 0x10;
  looped.loopStart = 10;
  looped.loopEnd = 200;
  looped.volume = 128;
  looped.c4Rate = 16726;
  UltSample wide = Ramp<UltSample>(64, 0);
  wide.flags = 0x04;
  layout.samples = {looped, wide, Ramp<UltSample>(40, 5)};
  layout.cells = {
      UltCell{1, 0, 0, 25, 1, 0xF, 0x05, 0xC, 0xFF},  // speed 5 and volume 255
      UltCell{1, 1, 0, 0, 0, 0xA, 0x30, 0x3, 0x20},   // two effects: the slide goes to the column
      UltCell{1, 2, 0, 0, 0, 0x4, 0x35, 0x1, 0x02},   // two without a column form: the first stays
      UltCell{1, 3, 0, 0, 0, 0x0, 0x00, 0xB, 0x0C},   // the second column alone
      UltCell{1, 4, 0, 0, 0, 0x9, 0x02, 0x0, 0x00},   // offset in 1024 bytes
      UltCell{1, 5, 0, 0, 0, 0xF, 0x40, 0x0, 0x00},   // from 30h a tempo
      UltCell{1, 6, 0, 0, 0, 0x5, 0x02, 0x0, 0x00},   // sample direction: not played, so free
      UltCell{0, 63, 4, 96, 3, 0x0, 0x00, 0x0, 0x00},
      UltCell{0, 10, 1, 30, 1, 0x3, 0x08, 0x0, 0x00},  // a tone portamento that goes on
      UltCell{0, 12, 1, 0, 0, 0x4, 0x22, 0x0, 0x00},   // beside another effect: in the column
      UltCell{0, 14, 1, 31, 1, 0x0, 0x00, 0x0, 0x00},  // a note ends it
  };
  return layout;
}

TEST_F(UltLoaderTest, HeaderTracksAndBothEffectColumns) {
  ASSERT_EQ(Load(test_support::BuildUlt(SmallSong())), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kUlt);
  EXPECT_STREQ(song().variant.data(), "1.6");
  EXPECT_EQ(song().fileChannelCount, 5);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ(song().patternCount, 5);
  EXPECT_TRUE(IsNull(song().patterns[4]));
  EXPECT_EQ(song().initialSpeed, 6);
  EXPECT_EQ(song().initialTempo, 125);
  EXPECT_EQ(song().defaultChannelPanning[1], kPanExplicit + 15);
  EXPECT_EQ(song().defaultChannelPanning[2], kPanExplicit + 3);
  EXPECT_EQ(Row(1, 0)[0], (RowCell{0x40, 0, effect::SetSpeed, 5, 64}));
  EXPECT_EQ(Row(1, 1)[0], (RowCell{kNoNote, kNoInstrument, effect::VolumeSlide, 0x30, 0xE2}));
  // The tone portamento of row 1 goes on in the free volume column, and then the free effect.
  EXPECT_EQ(Row(1, 2)[0], (RowCell{kNoNote, kNoInstrument, effect::Vibrato, 0x35, 0xE2}));
  EXPECT_EQ(Row(1, 3)[0], (RowCell{kNoNote, kNoInstrument, effect::SetPanning, 0xCC, 0xE2}));
  EXPECT_EQ(Row(1, 4)[0], (RowCell{kNoNote, kNoInstrument, effect::SampleOffset, 8, 0xE2}));
  EXPECT_EQ(Row(1, 5)[0], (RowCell{kNoNote, kNoInstrument, effect::SetTempo, 0x40, 0xE2}));
  EXPECT_EQ(Row(1, 6)[0], (RowCell{kNoNote, kNoInstrument, effect::TonePorta, 0x20, kNoVolume}));
  // Written as one event repeated over 63 rows and then the last row's own.
  EXPECT_TRUE(Row(0, 62)[4].IsEmpty());
  EXPECT_EQ(Row(0, 63)[4], (RowCell{0x9B, 2, effect::None, 0, kNoVolume}));
  EXPECT_EQ(song().channelCount, 5);
  EXPECT_EQ(Row(0, 11)[1], (RowCell{kNoNote, kNoInstrument, effect::TonePorta, 0x08, kNoVolume}));
  EXPECT_EQ(Row(0, 12)[1], (RowCell{kNoNote, kNoInstrument, effect::Vibrato, 0x22, kNoVolume}));
  EXPECT_EQ(Row(0, 13)[1].effect, effect::TonePorta);
  EXPECT_TRUE(Row(0, 15)[1].IsEmpty());
}

TEST_F(UltLoaderTest, SamplesAndTheOlderHeaders) {
  ASSERT_EQ(Load(test_support::BuildUlt(SmallSong())), PlayerError::kOk);
  const SampleRecord looped = Sample(0);
  EXPECT_EQ(looped.loopMode, 2);
  EXPECT_EQ(looped.loopStart, 10u);
  EXPECT_EQ(looped.length, 200u);
  EXPECT_EQ(looped.volume, 32);
  EXPECT_EQ(looped.periodScale, 2048u);
  EXPECT_EQ(CardBytes(looped.cardStart, 3), (std::vector<uint8_t>{0x9C, 0x9D, 0x9E}));
  EXPECT_EQ(Instrument(1).sampleCount, 0);  // 16-bit: passed over
  EXPECT_EQ(CardBytes(Sample(2).cardStart, 2), (std::vector<uint8_t>{5, 6}));
  ReleaseSongStores(*player);
  // Version 2: sample headers without the rate and no pan positions.
  UltLayout old = SmallSong();
  old.version = 2;
  ASSERT_EQ(Load(test_support::BuildUlt(old)), PlayerError::kOk);
  EXPECT_STREQ(song().variant.data(), "1.4");
  EXPECT_EQ(Sample(0).periodScale, 4096u);
  EXPECT_EQ(song().defaultChannelPanning[1], kPanRight);
  EXPECT_EQ(CardBytes(Sample(2).cardStart, 2), (std::vector<uint8_t>{5, 6}));
  EXPECT_EQ(Row(0, 63)[4].note, 0x9B);
}

TEST_F(UltLoaderTest, RefusedAndCutFiles) {
  const test_support::Bytes good = test_support::BuildUlt(SmallSong());
  for (const auto& [name, at, value] :
       {std::tuple{"version 5", size_t{14}, uint8_t{'5'}}, std::tuple{"no mark", size_t{3}, uint8_t{'-'}}}) {
    SCOPED_TRACE(name);
    test_support::Bytes bytes = good;
    bytes[at] = value;
    EXPECT_EQ(Load(bytes), PlayerError::kUnknownFormat);
  }
  const std::string text = "MAS_UTrack is what this text is about, nothing more.\n";
  EXPECT_EQ(Load(test_support::Bytes(text.begin(), text.end())), PlayerError::kUnknownFormat);
  // Cut inside the sample headers, inside the tracks and inside the last sample.
  for (const size_t cut : {size_t{200}, good.size() - 300 - 64 - 40 - 20, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
}

}  // namespace
}  // namespace zorvan::player
