// Every stored header, instrument and sample field of the three formats, read back from the song
// model after a load.

#include <ostream>
#include <string>

#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using LoaderFieldsTest = LoaderFixture;

// The song-wide values a loader sets, side by side.
struct SongValues {
  std::string title;
  int songLength, restartOrder, initialSpeed, initialTempo, initialGlobalVolume;
  uint32_t minPeriod, maxPeriod;
  int linearFrequencies, panningEnabled, fastVolumeSlides, portaKeepsSample, offsetPastEndStops, tempoMode;
  friend bool operator==(const SongValues&, const SongValues&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SongValues& v) {
    return out << v.title << ", length " << v.songLength << ", restart " << v.restartOrder << ", speed "
               << v.initialSpeed << ", tempo " << v.initialTempo << ", global " << v.initialGlobalVolume
               << ", periods " << v.minPeriod << ".." << v.maxPeriod << ", linear " << v.linearFrequencies
               << ", panning " << v.panningEnabled << ", fast slides " << v.fastVolumeSlides
               << ", porta keeps " << v.portaKeepsSample << ", offset stops " << v.offsetPastEndStops
               << ", tempo mode " << v.tempoMode;
  }
};

SongValues ValuesOf(const Song& s) {
  return {
      s.title.data(),        s.songLength,       s.restartOrder,       s.initialSpeed,      s.initialTempo,
      s.initialGlobalVolume, s.minPeriod,        s.maxPeriod,          s.linearFrequencies, s.panningEnabled,
      s.fastVolumeSlides,    s.portaKeepsSample, s.offsetPastEndStops, s.tempoMode};
}

// Pan codes of the LRRL pattern over all channels.
void ExpectLrrl(const Song& song) {
  for (unsigned c = 0; c < kMaxChannels; ++c) {
    const bool right = c % 4 == 1 || c % 4 == 2;
    EXPECT_EQ(song.defaultChannelPanning[c], right ? kPanRight : kPanLeft) << c;
  }
}

test_support::XmSample XmRamp(size_t count) {
  test_support::XmSample sample;
  for (size_t k = 0; k < count; ++k) sample.values.push_back(static_cast<int8_t>(k));
  return sample;
}

TEST_F(LoaderFieldsTest, XmHeaderEnvelopesAndAutoVibrato) {
  test_support::XmLayout layout;
  layout.title = "an xm title";
  layout.orders = {0, 1, 0};
  layout.restart = 2;
  layout.channels = 6;
  layout.flags = 1;
  layout.speed = 0x0105;  // only the low bytes are kept
  layout.tempo = 0x0190;
  layout.patterns.assign(2, test_support::XmPattern{});
  test_support::XmInstrument instrument;
  test_support::XmSample noLoop = XmRamp(100);
  noLoop.loopType = 1;
  noLoop.loopStart = 4;
  noLoop.loopLength = 0;  // a loop of length 0 is no loop
  test_support::XmSample pastTheEnd = XmRamp(64);
  pastTheEnd.loopType = 1;
  pastTheEnd.loopStart = 10;
  pastTheEnd.loopLength = 200;
  pastTheEnd.volume = 33;
  pastTheEnd.finetune = 16;
  pastTheEnd.panning = 0xC0;
  pastTheEnd.relativeNote = -1;
  instrument.samples = {noLoop, pastTheEnd};
  instrument.volume = {{{0, 0x0140}, {5, 20}, {9, 0}}, 2, 1, 2, 7};  // a y keeps its low byte
  instrument.panning = {{{0, 32}, {7, 0x0110}, {12, 60}, {20, 48}}, 1, 2, 3, 5};
  instrument.vibratoType = 2;
  instrument.vibratoSweep = 0x11;
  instrument.vibratoDepth = 0x0C;
  instrument.vibratoRate = 0x21;
  instrument.fadeout = 0x0456;
  layout.instruments = {instrument};
  ASSERT_EQ(Load(test_support::BuildXm(layout)), PlayerError::kOk);

  const Song& s = song();
  EXPECT_EQ(ValuesOf(s), (SongValues{"an xm title", 3, 2, 5, 0x90, 64, 4, 27392, 1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(s.fileChannelCount, 6);
  EXPECT_EQ(s.storedPatternCount, 2);
  EXPECT_EQ(s.patternCount, 2);
  EXPECT_EQ(s.instrumentCount, 1);
  ExpectLrrl(s);

  const EnvelopeBlock e = Envelope(0);
  EXPECT_EQ(e.volEnvPointCount, 3);
  EXPECT_EQ(e.volEnvX, (std::array<uint16_t, kEnvelopePoints>{0, 5, 9}));
  EXPECT_EQ(e.volEnvY, (std::array<uint8_t, kEnvelopePoints>{0x40, 20, 0}));
  EXPECT_EQ(e.volEnvSustain, 2);
  EXPECT_EQ(e.volEnvLoopStart, 1);
  EXPECT_EQ(e.volEnvLoopEnd, 2);
  EXPECT_EQ(e.volEnvFlags, 7);
  EXPECT_EQ(e.panEnvPointCount, 4);
  EXPECT_EQ(e.panEnvX, (std::array<uint16_t, kEnvelopePoints>{0, 7, 12, 20}));
  EXPECT_EQ(e.panEnvY, (std::array<uint8_t, kEnvelopePoints>{32, 0x10, 60, 48}));
  EXPECT_EQ(e.panEnvSustain, 1);
  EXPECT_EQ(e.panEnvLoopStart, 2);
  EXPECT_EQ(e.panEnvLoopEnd, 3);
  EXPECT_EQ(e.panEnvFlags, 5);
  EXPECT_EQ(e.autoVibratoType, 2);
  EXPECT_EQ(e.autoVibratoSweep, 0x11);
  EXPECT_EQ(e.autoVibratoDepth, 0x0C);
  EXPECT_EQ(e.autoVibratoRate, 0x21);
  EXPECT_EQ(e.fadeout, 0x0456);

  const SampleRecord a = Sample(0, 0);
  EXPECT_EQ(a.loopMode, 0);
  EXPECT_EQ(a.length, 100u);
  EXPECT_EQ(a.storedLength, 100u);
  const SampleRecord b = Sample(0, 1);
  EXPECT_EQ(b.loopMode, 1);
  EXPECT_EQ(b.loopStart, 10u);
  EXPECT_EQ(b.length, 64u);  // the loop's end lies past the data
  EXPECT_EQ(b.volume, 33);
  EXPECT_EQ(b.periodScale, PeriodScaleFromRate(FinetuneRateTable[144]));
  EXPECT_EQ(b.panning, 0xC0);
  EXPECT_EQ(b.relativeNote, 0xFB);
  EXPECT_EQ(b.is16Bit, 0);
}

test_support::ModSample ModWords(uint16_t words, uint8_t first) {
  test_support::ModSample sample;
  sample.lengthWords = words;
  for (uint32_t k = 0; k < 2u * words; ++k) sample.data.push_back(static_cast<uint8_t>(first + k));
  return sample;
}

TEST_F(LoaderFieldsTest, ModSongValuesAndTheTwoWordRule) {
  test_support::ModLayout layout;
  layout.title = "a mod title";
  layout.songLength = 3;
  layout.restart = 2;
  // Two words are still too short to keep; three are a sample. The dropped data is passed over.
  layout.samples = {ModWords(2, 0x70), ModWords(3, 0x20)};
  ASSERT_EQ(Load(test_support::BuildMod(layout)), PlayerError::kOk);
  const Song& s = song();
  EXPECT_EQ(ValuesOf(s), (SongValues{"a mod title", 3, 2, 6, 125, 64, 4, 27392, 0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(s.patternLastRow[0], 63);
  EXPECT_EQ(s.patternLastRow[255], 63);
  ExpectLrrl(s);
  EXPECT_EQ(Instrument(0).sampleCount, 0);
  ASSERT_EQ(Instrument(1).sampleCount, 1);
  EXPECT_EQ(Sample(1).storedLength, 6u);
  EXPECT_EQ(CardBytes(Sample(1).cardStart, 6), (std::vector<uint8_t>{0x20, 0x21, 0x22, 0x23, 0x24, 0x25}));
}

TEST_F(LoaderFieldsTest, S3mHeaderFlagsAndValues) {
  struct Case {
    const char* name;
    uint16_t flags;
    uint16_t trackerVersion;
    uint8_t fastVolumeSlides;
    uint32_t minPeriod, maxPeriod;
  };
  const Case cases[] = {
      {"no flags", 0x00, 0x1320, 0, 4, 27392},
      {"Amiga limits", 0x10, 0x1320, 0, 453, 3424},
      {"fast volume slides", 0x40, 0x1320, 1, 4, 27392},
      {"tracker version 1300h", 0x00, 0x1300, 1, 4, 27392},
      {"tracker version 1301h", 0x00, 0x1301, 0, 4, 27392},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::S3mLayout layout;
    layout.title = "a title of twenty-eight chr.";
    layout.flags = c.flags;
    layout.trackerVersion = c.trackerVersion;
    layout.globalVolume = 48;
    layout.speed = 5;
    layout.tempo = 150;
    layout.masterVolume = 0x30;  // mono: no pan changes, every channel in the centre
    test_support::S3mInstrument padding;
    padding.data.assign(1200, 0x80);
    layout.instruments = {padding};
    ASSERT_EQ(Load(test_support::BuildS3m(layout)), PlayerError::kOk);
    const Song& s = song();
    EXPECT_EQ(ValuesOf(s), (SongValues{"a title of twenty-eight chr.", 1, 0, 5, 150, 48, c.minPeriod,
                                       c.maxPeriod, 0, 0, c.fastVolumeSlides, 0, 0, 1}));
    for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(s.defaultChannelPanning[k], kPanCentre) << k;
    ReleaseSongStores(*player);
  }
}

}  // namespace
}  // namespace zorvan::player
