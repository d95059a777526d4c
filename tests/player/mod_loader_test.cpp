#include "player/loader/mod_cells.h"
#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::ModCell;
using test_support::ModLayout;
using test_support::ModSample;
using ModLoaderTest = LoaderFixture;

ModSample SampleOfWords(uint16_t words, uint8_t first) {
  ModSample sample;
  sample.lengthWords = words;
  for (uint32_t k = 0; k < 2u * words; ++k) sample.data.push_back(static_cast<uint8_t>(first + k));
  return sample;
}

TEST_F(ModLoaderTest, SignatureGivesTheChannelCount) {
  const struct {
    const char* signature;
    PlayerError result;
    unsigned channels;
  } cases[] = {
      {"M.K.", PlayerError::kOk, 4},
      {"M!K!", PlayerError::kOk, 4},
      {"FLT4", PlayerError::kOk, 4},
      {"OCTA", PlayerError::kOk, 8},
      {"6CHN", PlayerError::kOk, 6},
      {"10CH", PlayerError::kOk, 10},
      {"32CH", PlayerError::kOk, 32},
      {"0CHN", PlayerError::kUnknownFormat, 0},
      {"99CH", PlayerError::kUnknownFormat, 0},
      {"33CH", PlayerError::kUnknownFormat, 0},
      {"M.K!", PlayerError::kUnknownFormat, 0},
      {"M&K!", PlayerError::kOk, 4},
      {"N.T.", PlayerError::kOk, 4},
      {"EXO4", PlayerError::kOk, 4},
      {"EXO8", PlayerError::kOk, 8},
      {"CD61", PlayerError::kOk, 6},
      {"CD81", PlayerError::kOk, 8},
      {"OKTA", PlayerError::kOk, 8},
      {"TDZ1", PlayerError::kOk, 1},
      {"TDZ3", PlayerError::kOk, 3},
      {"1CHN", PlayerError::kOk, 1},
      {"01CH", PlayerError::kOk, 1},
      {"TDZ0", PlayerError::kUnknownFormat, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    ModLayout layout;
    layout.signature = c.signature;
    layout.channels = c.channels == 0 ? 4 : c.channels;
    layout.samples = {SampleOfWords(600, 0)};  // keeps short signatures' files past the 1084-byte header
    layout.cells = {ModCell{0, 0, layout.channels - 1, 428, 1, 0, 0}};
    ASSERT_EQ(Load(test_support::BuildMod(layout)), c.result);
    if (c.result != PlayerError::kOk) continue;
    EXPECT_EQ(song().format, ModuleFormat::kMod);
    EXPECT_STREQ(song().variant.data(), c.signature);
    EXPECT_EQ(song().fileChannelCount, c.channels);
    EXPECT_EQ(song().channelCount, c.channels);
    EXPECT_EQ(Row(0, 0)[c.channels - 1].note, 0x40);
    ReleaseSongStores(*player);
  }
}

TEST_F(ModLoaderTest, OrdersBeyondTheSongLengthStillCountForThePatternsStored) {
  ModLayout layout;
  layout.songLength = 20;
  layout.restart = 127;
  layout.orders[100] = 9;
  // A 1-word sample is dropped but its 2 bytes are passed over.
  layout.samples = {SampleOfWords(1, 0x70), SampleOfWords(8, 0x10)};
  layout.cells = {ModCell{9, 63, 2, 0, 3, 0xF, 0x1F}};
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_EQ(song().songLength, 20);
  EXPECT_EQ(song().restartOrder, 0);
  EXPECT_EQ(song().patternCount, 10);
  EXPECT_EQ(song().instrumentCount, 31);
  EXPECT_EQ(Instrument(0).sampleCount, 0);
  ASSERT_EQ(Instrument(1).sampleCount, 1);
  EXPECT_EQ(CardBytes(Sample(1).cardStart, 3), (std::vector<uint8_t>{0x10, 0x11, 0x12}));
  EXPECT_EQ(Row(9, 63)[2], (RowCell{kNoNote, 2, effect::SetSpeed, 0x1F, kNoVolume}));
  EXPECT_EQ(song().channelCount, 3);  // the fourth channel never carries data

  layout.restart = 5;
  ReleaseSongStores(*player);
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_EQ(song().restartOrder, 5);
}

TEST_F(ModLoaderTest, SampleHeadersBecomeRecords) {
  ModLayout layout;
  ModSample looped = SampleOfWords(100, 0);
  looped.finetune = 0x0F;  // -1
  looped.volume = 40;
  looped.loopStartWords = 10;
  looped.loopLengthWords = 200;  // ends past the data: cut to it
  ModSample shortLoop = SampleOfWords(50, 0);
  shortLoop.loopStartWords = 4;
  shortLoop.loopLengthWords = 1;  // 2 bytes: no loop
  layout.samples = {looped, shortLoop};
  layout.samples[0].name = "lead";
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_STREQ(Instrument(0).name.data(), "lead");
  const SampleRecord a = Sample(0);
  EXPECT_EQ(a.storedLength, 200u);
  EXPECT_EQ(a.length, 200u);
  EXPECT_EQ(a.loopStart, 20u);
  EXPECT_EQ(a.loopMode, 1);
  EXPECT_EQ(a.volume, 40);
  EXPECT_EQ(a.panning, 0x80);
  EXPECT_EQ(a.periodScale, PeriodScaleFromRate(FinetuneRateTable[128 - 16]));
  const SampleRecord b = Sample(1);
  EXPECT_EQ(b.loopMode, 0);
  EXPECT_EQ(b.length, 100u);
  EXPECT_EQ(b.periodScale, 4096u);
  // With DMA each sample takes its length, one spare byte, rounded up to 32.
  EXPECT_EQ(b.cardStart, 224u);
}

TEST_F(ModLoaderTest, PairedPatternsPutTheSecondHalfBesideTheFirst) {
  ModLayout layout;
  layout.signature = "FLT8";
  layout.channels = 8;
  layout.pairedPatterns = true;
  layout.songLength = 3;
  layout.orders[0] = 2;  // the halves 2 and 3: 8-channel pattern 1
  layout.orders[1] = 0;
  layout.orders[2] = 2;
  layout.samples = {SampleOfWords(8, 0x20)};
  layout.cells = {ModCell{1, 3, 1, 428, 1, 0xF, 3}, ModCell{1, 3, 6, 214, 1, 0, 0},
                  ModCell{0, 63, 7, 856, 1, 0, 0}};
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_EQ(song().orders[0], 1);
  EXPECT_EQ(song().orders[1], 0);
  EXPECT_EQ(song().patternCount, 2);
  EXPECT_EQ(song().channelCount, 8);
  EXPECT_EQ(Row(1, 3)[1], (RowCell{0x40, 0, effect::SetSpeed, 3, kNoVolume}));
  EXPECT_EQ(Row(1, 3)[6].note, 0x50);
  EXPECT_EQ(Row(0, 63)[7].note, 0x30);
  // The sample data follows all four halves.
  EXPECT_EQ(CardBytes(Sample(0).cardStart, 2), (std::vector<uint8_t>{0x20, 0x21}));
}

ModLayout SoundtrackerSong() {
  ModLayout layout;
  layout.sampleHeaders = 15;
  layout.songLength = 2;
  layout.orders[1] = 1;
  layout.samples = {SampleOfWords(8, 0x30), SampleOfWords(100, 0)};
  layout.cells = {ModCell{1, 2, 3, 428, 2, 0xC, 0x20}};
  return layout;
}

TEST_F(ModLoaderTest, FifteenSampleModWithoutATagLoads) {
  ModLayout layout = SoundtrackerSong();
  // Loop start 40 bytes (20 words) with 80 words of loop: only in bytes does it fit the 100 words.
  layout.samples[1].loopStartWords = 40;
  layout.samples[1].loopLengthWords = 80;
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_EQ(song().format, ModuleFormat::kMod);
  EXPECT_STREQ(song().variant.data(), "15 samples");
  EXPECT_EQ(song().instrumentCount, 15);
  EXPECT_EQ(song().patternCount, 2);
  EXPECT_EQ(Row(1, 2)[3], (RowCell{0x40, 1, effect::None, 0, 0x20}));
  EXPECT_EQ(CardBytes(Sample(0).cardStart, 2), (std::vector<uint8_t>{0x30, 0x31}));
  EXPECT_EQ(Sample(1).loopStart, 40u);
  EXPECT_EQ(Sample(1).length, 200u);

  // A loop that fits in words stays in words.
  layout.samples[1].loopStartWords = 10;
  ReleaseSongStores(*player);
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_EQ(Sample(1).loopStart, 20u);
}

TEST_F(ModLoaderTest, WithoutATagOnlyAPlausibleHeaderIsAMod) {
  const test_support::Bytes good = test_support::BuildMod(SoundtrackerSong());
  struct Case {
    const char* name;
    size_t at;  // byte changed
    uint8_t value;
  };
  const Case cases[] = {
      {"finetune byte above 15", 20 + 30 * 4 + 24, 0x10},
      {"volume 65", 20 + 30 * 14 + 25, 65},
      {"length beyond 64 KB", 20 + 30 * 2 + 22, 0x80},
      {"song length 0", 470, 0},
      {"song length 129", 470, 129},
      {"order 128", 472 + 127, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::Bytes bytes = good;
    bytes[c.at] = c.value;
    if (c.at == 20 + 30 * 2 + 22) bytes[c.at + 1] = 1;
    EXPECT_EQ(Load(bytes), PlayerError::kUnknownFormat);
  }
  // Text is never taken for a module, however long.
  std::string text;
  while (text.size() < 4000) text += "if [ -f module.mod ]; then\n\tplay module.mod\nfi\n";
  EXPECT_EQ(Load(test_support::Bytes(text.begin(), text.end())), PlayerError::kUnknownFormat);
  // Cut inside its patterns, it is corrupted.
  EXPECT_EQ(Load(test_support::Bytes(good.begin(), good.begin() + 1500)), PlayerError::kCorruptedModule);
}

TEST(ModCells, PeriodsBecomeNotes) {
  const struct {
    uint16_t period;
    uint8_t note;
  } cases[] = {{0, kNoNote},
               {906, 0x2B},
               {881, 0x2B},
               {880, 0x30},
               {856, 0x30},
               {855, 0x30},
               {428, 0x40},
               {1712, 0x20},
               {3424, 0x10},
               {57, 0x6B},
               {56, 0x6B},
               {55, 0x6B},
               {54, 0x70},
               {1, 0x70},
               {907, 0x2B},
               // Between two notes the nearer one; halfway (165) the lower one.
               {169, 0x54},
               {166, 0x54},
               {165, 0x54},
               {164, 0x55},
               {161, 0x55},
               {338, 0x44},
               {338 * 4, 0x24}};
  for (const auto& c : cases) EXPECT_EQ(ModPeriodToNote(c.period), c.note) << c.period;
}

TEST(ModCells, EffectsAndInstruments) {
  const struct {
    uint8_t instrument, effect, parameter;
    RowCell cell;
  } cases[] = {
      {3, 0x0, 0x00, {kNoNote, 2, effect::None, 0, kNoVolume}},
      {0, 0x0, 0x37, {kNoNote, kNoInstrument, effect::Arpeggio, 0x37, kNoVolume}},
      {16, 0xC, 0x50, {kNoNote, 15, effect::None, 0, 0x40}},
      {0, 0xC, 0x20, {kNoNote, kNoInstrument, effect::None, 0, 0x20}},
      {0, 0xD, 0x15, {kNoNote, kNoInstrument, effect::PatternBreak, 15, kNoVolume}},
      {0, 0xF, 0x20, {kNoNote, kNoInstrument, effect::SetTempo, 0x20, kNoVolume}},
      {0, 0xF, 0x1F, {kNoNote, kNoInstrument, effect::SetSpeed, 0x1F, kNoVolume}},
      {0, 0x5, 0x00, {kNoNote, kNoInstrument, effect::TonePorta, 0, kNoVolume}},
      {0, 0x6, 0x00, {kNoNote, kNoInstrument, effect::Vibrato, 0, kNoVolume}},
      {0, 0x6, 0x12, {kNoNote, kNoInstrument, effect::VibratoVolumeSlide, 0x12, kNoVolume}},
      {0, 0x8, 0x40, {kNoNote, kNoInstrument, effect::SetPanning, 0x7F, kNoVolume}},
      {0, 0x8, 0x80, {kNoNote, kNoInstrument, effect::SetPanning, 0xFF, kNoVolume}},
      {0, 0x8, 0xA4, {kNoNote, kNoInstrument, effect::SetPanning, 0x7F, kNoVolume}},
      {0, 0x8, 0x90, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {0, 0xE, 0x85, {kNoNote, kNoInstrument, effect::SetPanning, 85, kNoVolume}},
      {0, 0xE, 0xD3, {kNoNote, kNoInstrument, effect::NoteDelay, 0x83, kNoVolume}},
      {0, 0xE, 0x62, {kNoNote, kNoInstrument, effect::PatternLoop, 2, kNoVolume}},
      {0, 0xB, 0x07, {kNoNote, kNoInstrument, effect::PositionJump, 7, kNoVolume}},
  };
  for (const auto& c : cases) {
    const uint8_t b0 = c.instrument & 0xF0, b2 = static_cast<uint8_t>((c.instrument << 4) | c.effect);
    EXPECT_EQ(ConvertModCell(b0, 0, b2, c.parameter), c.cell)
        << "instrument " << int(c.instrument) << " effect " << int(c.effect) << " parameter "
        << int(c.parameter);
  }
}

TEST_F(ModLoaderTest, PeriodBetweenTwoNotesStoresTheNearerOne) {
  ModLayout layout;
  layout.samples = {SampleOfWords(8, 0)};
  // 169 lies next to E-5 (170); 175 is halfway between D#5 (180) and E-5 and takes the lower.
  layout.cells = {ModCell{0, 0, 0, 169, 1, 0, 0}, ModCell{0, 1, 0, 175, 1, 0, 0}};
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  EXPECT_EQ(Row(0, 0)[0].note, 0x54);
  EXPECT_EQ(Row(0, 1)[0].note, 0x53);
}

}  // namespace
}  // namespace zorvan::player
