#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::StmCell;
using test_support::StmLayout;
using test_support::StmSample;
using StmLoaderTest = LoaderFixture;

StmSample SampleOfBytes(size_t count, uint8_t first) {
  StmSample sample;
  for (size_t k = 0; k < count; ++k) sample.data.push_back(static_cast<uint8_t>(first + k));
  return sample;
}

TEST_F(StmLoaderTest, HeaderSamplesAndOrdersBecomeTheSong) {
  StmLayout layout;
  layout.tempo = 0x5A;  // 5 ticks a row; the low nibble is not played
  layout.globalVolume = 48;
  layout.orders = {1, 0, 3, 99, 1};  // 99 ends the list; pattern 3 is not stored
  layout.patternCount = 2;
  StmSample looped = SampleOfBytes(100, 0x10);
  looped.loopStart = 10;
  looped.loopEnd = 300;  // past the data: cut to it
  looped.volume = 80;    // above 64: 64
  looped.c2Rate = 16726;
  StmSample plain = SampleOfBytes(40, 0x50);
  plain.loopStart = 4;  // loop end FFFFh: no loop
  layout.samples = {looped, StmSample{}, plain};
  ASSERT_EQ(Load(test_support::BuildStm(layout)), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kStm);
  EXPECT_STREQ(song().variant.data(), "!Scream! 2.21");
  EXPECT_EQ(song().initialSpeed, 5);
  EXPECT_EQ(song().initialTempo, 125);
  EXPECT_EQ(song().initialGlobalVolume, 48);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ(song().patternCount, 4);
  EXPECT_TRUE(IsNull(song().patterns[3]));
  EXPECT_EQ(song().instrumentCount, 31);
  const SampleRecord a = Sample(0);
  EXPECT_EQ(a.loopMode, 1);
  EXPECT_EQ(a.loopStart, 10u);
  EXPECT_EQ(a.length, 100u);
  EXPECT_EQ(a.volume, 64);
  EXPECT_EQ(a.periodScale, 2048u);
  EXPECT_EQ(Instrument(1).sampleCount, 0);
  EXPECT_EQ(Sample(2).loopMode, 0);
  EXPECT_EQ(Sample(2).length, 40u);
  // Signed data goes to the card as it is stored.
  EXPECT_EQ(CardBytes(a.cardStart, 2), (std::vector<uint8_t>{0x10, 0x11}));
  EXPECT_EQ(CardBytes(Sample(2).cardStart, 2), (std::vector<uint8_t>{0x50, 0x51}));
}

TEST_F(StmLoaderTest, CellsAndCommands) {
  const struct {
    uint8_t note, instrument, volume, command, parameter;
    RowCell cell;
  } cases[] = {
      {0x20, 1, 65, 0, 0, {0x40, 0, effect::None, 0, kNoVolume}},  // octave 2 is C-4's
      {0x4B, 2, 64, 0, 0, {0x6B, 1, effect::None, 0, 64}},
      {0xFE, 0, 0, 0, 0, {kKeyOff, kNoInstrument, effect::None, 0, 0}},
      {0xFF, 0, 65, 1, 0x80, {kNoNote, kNoInstrument, effect::SetSpeed, 8, kNoVolume}},
      {0xFF, 0, 65, 1, 0x0F, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {0xFF, 0, 65, 2, 0x05, {kNoNote, kNoInstrument, effect::PositionJump, 5, kNoVolume}},
      {0xFF, 0, 65, 3, 0x15, {kNoNote, kNoInstrument, effect::PatternBreak, 15, kNoVolume}},
      {0xFF, 0, 65, 4, 0x0A, {kNoNote, kNoInstrument, effect::VolumeSlide, 0x0A, kNoVolume}},
      {0xFF, 0, 65, 5, 0x20, {kNoNote, kNoInstrument, effect::PortaDown, 0x20, kNoVolume}},
      {0xFF, 0, 65, 6, 0xF1, {kNoNote, kNoInstrument, effect::PortaUp, 0xF1, kNoVolume}},
      {0xFF, 0, 65, 7, 0x08, {kNoNote, kNoInstrument, effect::TonePorta, 8, kNoVolume}},
      {0xFF, 0, 65, 8, 0x48, {kNoNote, kNoInstrument, effect::Vibrato, 0x48, kNoVolume}},
      {0xFF, 0, 65, 9, 0x31, {kNoNote, kNoInstrument, effect::Tremor, 0x31, kNoVolume}},
      {0xFF, 0, 65, 10, 0x37, {kNoNote, kNoInstrument, effect::Arpeggio, 0x37, kNoVolume}},
      {0xFF, 0, 65, 11, 0x37, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {0xFC, 3, 20, 4, 0x01, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},  // nothing at all
  };
  StmLayout layout;
  layout.samples = {SampleOfBytes(8, 0), SampleOfBytes(8, 0)};
  for (unsigned i = 0; i < std::size(cases); ++i)
    layout.cells.push_back(StmCell{0, i, i % 4, cases[i].note, cases[i].instrument, cases[i].volume,
                                   cases[i].command, cases[i].parameter});
  ASSERT_EQ(Load(test_support::BuildStm(layout)), PlayerError::kOk);
  for (unsigned i = 0; i < std::size(cases); ++i) EXPECT_EQ(Row(0, i)[i % 4], cases[i].cell) << "row " << i;
}

TEST_F(StmLoaderTest, OnlyAModuleWithItsMarkIsAnStmAndACutOneIsCorrupted) {
  StmLayout layout;
  layout.samples = {SampleOfBytes(600, 0)};
  const test_support::Bytes good = test_support::BuildStm(layout);
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } changes[] = {{"song without samples", 29, 1},
                 {"no 1Ah mark", 28, 0x20},
                 {"version 3", 30, 3},
                 {"tracker name not printable", 23, 0x01},
                 {"65 patterns", 33, 65}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    test_support::Bytes bytes = good;
    bytes[c.at] = c.value;
    EXPECT_EQ(Load(bytes), PlayerError::kUnknownFormat);
  }
  for (const size_t cut : {size_t{1100}, size_t{2000}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              PlayerError::kCorruptedModule);
    ReleaseSongStores(*player);
  }
}

}  // namespace
}  // namespace zorvan::player
