#include "player/loader/s3m_commands.h"
#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::S3mCell;
using test_support::S3mInstrument;
using test_support::S3mLayout;
using S3mLoaderTest = LoaderFixture;

S3mCell Command(unsigned row, uint8_t channel, char letter, uint8_t info) {
  S3mCell cell;
  cell.row = row;
  cell.channel = channel;
  cell.hasCommand = true;
  cell.command = static_cast<uint8_t>(letter - 'A' + 1);
  cell.info = info;
  return cell;
}

// A file is at least as long as the header the front reads first.
S3mInstrument Padding() {
  S3mInstrument padding;
  padding.data.assign(1200, 0x80);
  return padding;
}

TEST_F(S3mLoaderTest, ChannelSettingsMapChannelsAndPanning) {
  S3mLayout layout;
  layout.channelSettings.fill(0xFF);
  layout.channelSettings[0] = 0;
  layout.channelSettings[1] = 1;
  layout.channelSettings[2] = 8;
  layout.channelSettings[3] = 9;
  layout.channelSettings[4] = 0x10;  // not a sample channel
  layout.instruments = {Padding()};
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  EXPECT_EQ(song().fileChannelCount, 4);
  EXPECT_EQ(song().panningEnabled, 1);
  const std::vector<uint8_t> stereo(song().defaultChannelPanning.begin(),
                                    song().defaultChannelPanning.begin() + 4);
  EXPECT_EQ(stereo, (std::vector<uint8_t>{kPanLeft, kPanLeft, kPanRight, kPanRight}));
  ReleaseSongStores(*player);

  layout.masterVolume = 0x30;  // mono
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  const std::vector<uint8_t> mono(song().defaultChannelPanning.begin(),
                                  song().defaultChannelPanning.begin() + 4);
  EXPECT_EQ(mono, (std::vector<uint8_t>(4, kPanCentre)));
}

TEST_F(S3mLoaderTest, DisabledChannelsAreSkippedAndStoredPansFollowTheMap) {
  S3mLayout layout;
  layout.channelSettings.fill(0xFF);
  layout.channelSettings[0] = 0;
  layout.channelSettings[2] = 2;
  layout.panTable = true;
  layout.pans[2] = 0x2C;
  layout.pans[0] = 0x0C;  // bit 5 clear: keeps the default
  S3mCell note;
  note.channel = 2;
  note.hasNote = true;
  note.note = 0x52;
  note.instrument = 1;
  layout.cells = {note, Command(0, 1, 'A', 3)};  // channel 1 is disabled: passed over
  layout.orders = {0, 0xFE, 1, 0xFF, 2};
  layout.patternCount = 2;
  layout.tempo = 32;
  layout.instruments = {Padding()};
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  EXPECT_EQ(song().fileChannelCount, 2);
  EXPECT_EQ(song().defaultChannelPanning[1], 0x2C);
  EXPECT_EQ(song().defaultChannelPanning[0], kPanLeft);
  EXPECT_EQ(Row(0, 0)[1], (RowCell{0x52, 0, effect::None, 0, kNoVolume}));
  EXPECT_TRUE(Row(0, 0)[0].IsEmpty());
  EXPECT_EQ(song().songLength, 2);
  EXPECT_EQ(song().orders[0], 0);
  EXPECT_EQ(song().orders[1], 1);
  EXPECT_EQ(song().patternCount, 2);
  EXPECT_EQ(song().initialTempo, 127);
  EXPECT_EQ(song().tempoMode, 1);
  ReleaseSongStores(*player);
  layout.tempo = 33;
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  EXPECT_EQ(song().initialTempo, 33);
}

TEST_F(S3mLoaderTest, SharedEffectMemoryIsResolvedInFileOrder) {
  struct Case {
    char letter;
    uint8_t info;
    RowCell expected;
  };
  auto effectCell = [](uint8_t code, uint8_t parameter) {
    return RowCell{kNoNote, kNoInstrument, code, parameter, kNoVolume};
  };
  // One channel, one row each, in this order: later rows see the memory the earlier ones left.
  const Case cases[] = {
      {'D', 0x0F, effectCell(effect::VolumeSlide, 0x0F)},
      {'D', 0xF0, effectCell(effect::VolumeSlide, 0xF0)},
      {'D', 0xF3, effectCell(effect::FineVolumeDown, 3)},
      {'D', 0x3F, effectCell(effect::FineVolumeUp, 3)},
      {'D', 0x00, effectCell(effect::FineVolumeUp, 0)},
      {'D', 0x35, effectCell(effect::VolumeSlide, 5)},
      {'E', 0xE5, effectCell(effect::ExtraFinePortaDown, 5)},
      {'E', 0xF5, effectCell(effect::FinePortaDown, 5)},
      {'E', 0x25, effectCell(effect::PortaDown, 0x25)},
      {'F', 0xF2, effectCell(effect::FinePortaUp, 2)},
      {'F', 0x00, effectCell(effect::FinePortaUp, 0)},
      {'S', 0xD3, effectCell(effect::NoteDelay, 3)},
      {'S', 0x00, effectCell(effect::NoteDelay, 3)},
      {'S', 0xB2, effectCell(effect::PatternLoop, 0x82)},
      {'S', 0x83, effectCell(effect::SetPanning, 0x33)},
      {'S', 0x71, effectCell(effect::None, 0)},
      {'H', 0x40, effectCell(effect::Vibrato, 0)},
      {'H', 0x41, effectCell(effect::Vibrato, 0x41)},
      {'X', 0x80, effectCell(effect::SetPanning, 0xFF)},
      {'X', 0xA4, effectCell(effect::SetPanning, 0x7F)},
      {'X', 0x90, effectCell(effect::None, 0)},
      {'C', 0x15, effectCell(effect::PatternBreak, 15)},
      {'A', 0x04, effectCell(effect::SetSpeed, 4)},
      {'T', 0x90, effectCell(effect::SetTempo, 0x90)},
      {'Z', 0x10, effectCell(effect::SetPanning, 0x10)},
      {'M', 0x10, effectCell(effect::None, 0)},
  };
  S3mLayout layout;
  for (unsigned row = 0; row < std::size(cases); ++row)
    layout.cells.push_back(Command(row, 0, cases[row].letter, cases[row].info));
  layout.instruments = {Padding()};
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  for (unsigned row = 0; row < std::size(cases); ++row)
    EXPECT_EQ(Row(0, row)[0], cases[row].expected) << cases[row].letter << std::hex << int(cases[row].info);
}

TEST_F(S3mLoaderTest, SamplesGoUpSignedAfterThePatterns) {
  S3mLayout layout;
  S3mInstrument looped;
  looped.name = "bass";
  for (int k = 0; k < 1500; ++k) looped.data.push_back(static_cast<uint8_t>(k));
  looped.flags = 1;
  looped.loopStart = 100;
  looped.loopEnd = 1000;
  looped.c4Rate = 16726;
  looped.volume = 50;
  S3mInstrument adlib;
  adlib.type = 2;
  S3mInstrument sixteenBit = looped;
  sixteenBit.flags = 4;
  layout.instruments = {looped, adlib, sixteenBit};
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  EXPECT_STREQ(Instrument(0).name.data(), "bass");
  const SampleRecord sample = Sample(0);
  EXPECT_EQ(sample.cardStart, 0u);
  EXPECT_EQ(sample.length, 1000u);
  EXPECT_EQ(sample.storedLength, 1500u);
  EXPECT_EQ(sample.loopStart, 100u);
  EXPECT_EQ(sample.loopMode, 1);
  EXPECT_EQ(sample.volume, 50);
  EXPECT_EQ(sample.periodScale, 2048u);
  EXPECT_EQ(song().offsetPastEndStops, 0);
  EXPECT_EQ(CardBytes(0, 3), (std::vector<uint8_t>{0x80, 0x81, 0x82}));
  // An adlib instrument, and a 16-bit sample the model cannot play, keep no sample.
  EXPECT_EQ(Instrument(1).sampleCount, 0);
  EXPECT_EQ(Instrument(2).sampleCount, 0);
}

// What loads depends on the rule set chosen before the load: under the tracker's, a sample of
// 64 KB or more and S6x (with the shared memory for S00) that the intro's loader leaves out.
TEST_F(S3mLoaderTest, TrackerRulesLoadLongSamplesAndTickDelays) {
  S3mLayout layout;
  S3mInstrument longSample;
  for (uint32_t k = 0; k < 70000; ++k) longSample.data.push_back(static_cast<uint8_t>(k * 7));
  layout.instruments = {longSample};
  layout.cells = {Command(0, 0, 'S', 0x63), Command(1, 0, 'S', 0x00)};
  for (const RuleSet set : {RuleSet::kIntro, RuleSet::kTracker}) {
    SCOPED_TRACE(RuleSetName(set));
    const bool tracker = set == RuleSet::kTracker;
    player->ruleSet = set;
    ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
    ASSERT_EQ(Instrument(0).sampleCount, tracker ? 1 : 0);
    for (const unsigned row : {0u, 1u}) {
      EXPECT_EQ(Row(0, row)[0].effect, tracker ? effect::TickDelay : effect::None);
      EXPECT_EQ(Row(0, row)[0].parameter, tracker ? 3 : 0);
    }
    if (tracker) {
      EXPECT_EQ(Sample(0).length, 70000u);
      const uint32_t end = Sample(0).cardStart + 69998;
      EXPECT_EQ(CardBytes(end, 2), (std::vector<uint8_t>{static_cast<uint8_t>((69998 * 7) ^ 0x80),
                                                         static_cast<uint8_t>((69999 * 7) ^ 0x80)}));
    }
    ReleaseSongStores(*player);
  }
}

TEST_F(S3mLoaderTest, PatternsWithoutDataPlayAsEmptyRows) {
  S3mLayout layout;
  layout.patternCount = 3;
  layout.orders = {0, 1, 2, 0xFF};
  layout.cells = {Command(5, 0, 'A', 3)};
  layout.cells.back().pattern = 2;
  layout.patternPointerOverride = {0};  // pattern 0 marked as not stored
  layout.instruments = {Padding()};
  ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
  EXPECT_TRUE(IsNull(song().patterns[0]));
  EXPECT_FALSE(IsNull(song().patterns[1]));
  EXPECT_EQ(Row(2, 5)[0].effect, effect::SetSpeed);
}

// The packed length counts its own two bytes: a file whose last pattern ends it loads whole, and
// the last row of the pattern keeps its cell.
TEST_F(S3mLoaderTest, LastPatternEndsTheFile) {
  S3mLayout layout;
  layout.samplesFirst = true;
  layout.instruments = {Padding()};
  layout.cells = {Command(0, 0, 'A', 3), Command(63, 1, 'T', 0x90)};
  const test_support::Bytes bytes = test_support::BuildS3m(layout);
  ASSERT_EQ(Load(bytes), PlayerError::kOk);
  EXPECT_EQ(Row(0, 0)[0].effect, effect::SetSpeed);
  EXPECT_EQ(Row(0, 63)[1].effect, effect::SetTempo);
  EXPECT_EQ(Row(0, 63)[1].parameter, 0x90);
  // One byte less is a cut pattern.
  ReleaseSongStores(*player);
  EXPECT_EQ(Load(test_support::Bytes(bytes.begin(), bytes.end() - 1)), PlayerError::kCorruptedModule);
}

TEST_F(S3mLoaderTest, TablesBeyondTheModelAreRefused) {
  S3mLayout layout;
  layout.instruments.assign(129, S3mInstrument{});
  EXPECT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kUnknownFormat);
  layout.instruments = {Padding()};
  layout.orders.assign(1000, 0);
  EXPECT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kUnknownFormat);
}

}  // namespace
}  // namespace zorvan::player
