#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::Cell669;
using test_support::Layout669;
using test_support::Sample669;
using Loader669Test = LoaderFixture;

Sample669 SampleOfBytes(size_t count, uint8_t first) {
  Sample669 sample;
  for (size_t k = 0; k < count; ++k) sample.data.push_back(static_cast<uint8_t>(first + k));
  return sample;
}

Layout669 TwoPatternSong() {
  Layout669 layout;
  layout.extended = true;
  layout.message = "a title of twenty-eight chars and more";
  layout.patternCount = 2;
  layout.orders = {1, 0, 1, 5};  // pattern 5 is not stored
  layout.loopOrder = 1;
  layout.tempos[0] = 6;
  layout.tempos[1] = 3;
  layout.breaks[1] = 31;
  Sample669 looped = SampleOfBytes(200, 0x80);
  looped.loopStart = 50;
  looped.loopEnd = 150;
  layout.samples = {looped, SampleOfBytes(2, 0), SampleOfBytes(30, 0x90)};
  layout.cells = {
      Cell669{1, 0, 0, 36, 2, 15, 0, 3},  // C-3 with slide up 3, lasting
      Cell669{1, 2, 0, -1, 0, 8, -1, 0},  // a volume alone: the slide goes on
      Cell669{1, 3, 0, 40, 0, 0, -1, 0},  // a note ends it
      Cell669{1, 0, 1, -1, 0, -1, 5, 9},  // f9: speed 9
      Cell669{1, 5, 2, -1, 0, -1, 4, 2},  // vibrato depth 2
      Cell669{1, 6, 2, -1, 0, -1, 6, 4},  // extended g4: pan 4
      Cell669{1, 7, 2, -1, 0, -1, 7, 3},  // extended h3: retrigger every 3
  };
  return layout;
}

TEST_F(Loader669Test, HeaderListsBecomeTheSong) {
  ASSERT_EQ(Load(test_support::Build669(TwoPatternSong())), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::k669);
  EXPECT_STREQ(song().variant.data(), "extended");
  EXPECT_STREQ(song().title.data(), "a title of twenty-eight char");
  EXPECT_EQ(song().fileChannelCount, 8);
  EXPECT_EQ(song().songLength, 4);
  EXPECT_EQ(song().restartOrder, 1);
  EXPECT_EQ(song().patternCount, 6);
  EXPECT_TRUE(IsNull(song().patterns[5]));
  EXPECT_EQ(song().initialSpeed, 3);  // the first order's pattern's
  EXPECT_EQ(song().initialTempo, 78);
  EXPECT_EQ(song().patternLastRow[1], 31);
  EXPECT_EQ(song().patternLastRow[0], 63);
  EXPECT_EQ(song().defaultChannelPanning[0], kPanLeft);
  EXPECT_EQ(song().defaultChannelPanning[1], kPanRight);
  // Pattern 0 starts with its speed in the first channel.
  EXPECT_EQ(Row(0, 0)[0], (RowCell{kNoNote, kNoInstrument, effect::SetSpeed, 6, kNoVolume}));
}

TEST_F(Loader669Test, CellsAndLastingCommands) {
  ASSERT_EQ(Load(test_support::Build669(TwoPatternSong())), PlayerError::kOk);
  const auto row0 = Row(1, 0);
  EXPECT_EQ(row0[0], (RowCell{0x50, 2, effect::PortaUp, 3, 64}));
  EXPECT_EQ(row0[1], (RowCell{kNoNote, kNoInstrument, effect::SetSpeed, 9, kNoVolume}));
  // The pattern's own speed goes to the first channel without a command.
  EXPECT_EQ(row0[2], (RowCell{kNoNote, kNoInstrument, effect::SetSpeed, 3, kNoVolume}));
  EXPECT_EQ(Row(1, 1)[0], (RowCell{kNoNote, kNoInstrument, effect::PortaUp, 3, kNoVolume}));
  EXPECT_EQ(Row(1, 2)[0], (RowCell{kNoNote, kNoInstrument, effect::PortaUp, 3, 34}));
  EXPECT_EQ(Row(1, 3)[0], (RowCell{0x54, 0, effect::None, 0, 0}));
  EXPECT_EQ(Row(1, 4)[0], RowCell{});
  EXPECT_EQ(Row(1, 5)[2].effect, effect::Vibrato);
  EXPECT_EQ(Row(1, 5)[2].parameter, 0x82);
  // A command that does not last ends the vibrato.
  EXPECT_EQ(Row(1, 6)[2], (RowCell{kNoNote, kNoInstrument, effect::SetPanning, 68, kNoVolume}));
  EXPECT_EQ(Row(1, 7)[2], (RowCell{kNoNote, kNoInstrument, effect::Retrigger, 3, kNoVolume}));
  EXPECT_EQ(Row(1, 8)[2], RowCell{});
}

TEST_F(Loader669Test, SamplesAndTheOriginalKindsCommands) {
  Layout669 layout = TwoPatternSong();
  layout.extended = false;
  ASSERT_EQ(Load(test_support::Build669(layout)), PlayerError::kOk);
  EXPECT_STREQ(song().variant.data(), "original");
  // g and h belong to the extended kind; here they only end the vibrato.
  EXPECT_EQ(Row(1, 6)[2].effect, effect::None);
  EXPECT_EQ(Row(1, 7)[2].effect, effect::None);
  const SampleRecord looped = Sample(0);
  EXPECT_EQ(looped.loopMode, 1);
  EXPECT_EQ(looped.loopStart, 50u);
  EXPECT_EQ(looped.length, 150u);
  EXPECT_EQ(looped.periodScale, 4096u);
  EXPECT_EQ(CardBytes(looped.cardStart, 2), (std::vector<uint8_t>{0x00, 0x01}));
  EXPECT_EQ(Instrument(1).sampleCount, 0);  // 2 bytes: dropped, its bytes passed over
  EXPECT_EQ(Sample(2).loopMode, 0);         // loop end past the data
  EXPECT_EQ(CardBytes(Sample(2).cardStart, 2), (std::vector<uint8_t>{0x10, 0x11}));
}

TEST_F(Loader669Test, RefusedAndCutFiles) {
  const test_support::Bytes good = test_support::Build669(TwoPatternSong());
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } changes[] = {{"no mark", 0, 'x'},          {"65 samples", 110, 65},     {"129 patterns", 111, 129},
                 {"loop order 128", 112, 128}, {"order 128", 113 + 2, 128}, {"speed 16", 241 + 1, 16},
                 {"last row 64", 369 + 0, 64}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    test_support::Bytes bytes = good;
    bytes[c.at] = c.value;
    EXPECT_EQ(Load(bytes), PlayerError::kUnknownFormat);
  }
  for (const size_t cut : {size_t{497}, size_t{600}, size_t{2000}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
}

}  // namespace
}  // namespace zorvan::player
