#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::FarCell;
using test_support::FarLayout;
using test_support::FarSample;
using FarLoaderTest = LoaderFixture;

FarLayout SmallSong() {
  FarLayout layout;
  layout.tempo = 3;
  layout.pans[0] = 0;
  layout.pans[15] = 15;
  layout.text = "some song text";
  layout.patternRows = {64, 0, 32};  // pattern 1 is not stored
  layout.breaks = {63, 0, 20};
  layout.orders = {2, 1, 0};
  layout.loopOrder = 1;
  FarSample looped = Ramp<FarSample>(300, -100);
  looped.loopStart = 10;
  looped.loopEnd = 200;
  looped.loopMode = 0x08;
  FarSample wide = Ramp<FarSample>(64, 0);
  wide.type = 1;
  layout.samples = {looped, FarSample{}, wide, Ramp<FarSample>(40, 5)};  // sample 1 is left out of the map
  layout.cells = {
      FarCell{2, 0, 0, 13, 3, 9, 0xF5},  // C-4, sample 3, volume 8 of 15, tempo 5
      FarCell{2, 1, 0, 0, 0, 0, 0x54},   // vibrato depth 4 for what follows
      FarCell{2, 2, 0, 0, 0, 0, 0x63},   // vibrato at speed 3
      FarCell{2, 3, 0, 0, 0, 17, 0x72},  // no volume (above 16); two steps up
      FarCell{2, 4, 0, 0, 0, 1, 0xB4},   // volume 0; pan position 4
      FarCell{2, 5, 0, 0, 0, 0, 0x43},   // retrigger: not played
      FarCell{0, 63, 15, 72, 0, 16, 0x12},
  };
  return layout;
}

TEST_F(FarLoaderTest, HeaderPatternsAndCells) {
  ASSERT_EQ(Load(test_support::BuildFar(SmallSong())), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kFar);
  EXPECT_STREQ(song().variant.data(), "1.0");
  EXPECT_EQ(song().fileChannelCount, 16);
  EXPECT_EQ(song().initialSpeed, 3);
  EXPECT_EQ(song().initialTempo, 80);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ(song().restartOrder, 1);
  EXPECT_EQ(song().patternCount, 3);
  EXPECT_TRUE(IsNull(song().patterns[1]));
  EXPECT_EQ(song().patternLastRow[0], 63);
  EXPECT_EQ(song().patternLastRow[2], 21);  // the row after the break byte's
  EXPECT_EQ(song().defaultChannelPanning[0], kPanExplicit + 0);
  EXPECT_EQ(song().defaultChannelPanning[15], kPanExplicit + 15);
  EXPECT_EQ(Row(2, 0)[0], (RowCell{0x40, 3, effect::SetSpeed, 5, 34}));
  EXPECT_TRUE(Row(2, 1)[0].IsEmpty());
  EXPECT_EQ(Row(2, 2)[0], (RowCell{kNoNote, kNoInstrument, effect::Vibrato, 0x34, kNoVolume}));
  EXPECT_EQ(Row(2, 3)[0], (RowCell{kNoNote, kNoInstrument, effect::FineVolumeUp, 8, kNoVolume}));
  EXPECT_EQ(Row(2, 4)[0], (RowCell{kNoNote, kNoInstrument, effect::SetPanning, 68, 0}));
  EXPECT_TRUE(Row(2, 5)[0].IsEmpty());
  EXPECT_EQ(Row(0, 63)[15], (RowCell{0x8B, 0, effect::PortaUp, 2, 64}));
}

TEST_F(FarLoaderTest, SamplesOfTheMap) {
  ASSERT_EQ(Load(test_support::BuildFar(SmallSong())), PlayerError::kOk);
  EXPECT_EQ(song().instrumentCount, 4);
  const SampleRecord looped = Sample(0);
  EXPECT_EQ(looped.loopMode, 1);
  EXPECT_EQ(looped.loopStart, 10u);
  EXPECT_EQ(looped.length, 200u);
  EXPECT_EQ(CardBytes(looped.cardStart, 3), (std::vector<uint8_t>{0x9C, 0x9D, 0x9E}));
  EXPECT_EQ(Instrument(1).sampleCount, 0);  // not in the map
  EXPECT_EQ(Instrument(2).sampleCount, 0);  // 16-bit: passed over
  EXPECT_EQ(Sample(3).loopMode, 0);
  EXPECT_EQ(CardBytes(Sample(3).cardStart, 2), (std::vector<uint8_t>{5, 6}));
}

TEST_F(FarLoaderTest, RefusedAndCutFiles) {
  const test_support::Bytes good = test_support::BuildFar(SmallSong());
  for (const size_t at : {size_t{3}, size_t{46}}) {
    SCOPED_TRACE(at);
    test_support::Bytes bytes = good;
    bytes[at] = 'x';
    EXPECT_EQ(Load(bytes), PlayerError::kUnknownFormat);
  }
  const std::string text = "FAR away, in a text file, nothing is a module.\r\n";
  EXPECT_EQ(Load(test_support::Bytes(text.begin(), text.end())), PlayerError::kUnknownFormat);
  // Cut in the song table, inside the first pattern, inside the last sample.
  for (const size_t cut : {size_t{400}, size_t{2000}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
}

}  // namespace
}  // namespace zorvan::player
