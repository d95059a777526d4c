#include "player/loader/xm_cells.h"
#include "player/loader_fixture.h"

namespace zorvan::player {
namespace {

using test_support::XmCell;
using test_support::XmInstrument;
using test_support::XmLayout;
using test_support::XmPattern;
using test_support::XmSample;
using XmLoaderTest = LoaderFixture;

XmSample Ramp(size_t count, bool is16Bit = false) {
  XmSample sample;
  sample.is16Bit = is16Bit;
  for (size_t k = 0; k < count; ++k)
    sample.values.push_back(is16Bit ? static_cast<int16_t>(k * 7) : static_cast<int8_t>(k));
  return sample;
}

XmLayout WithInstrument(std::vector<XmSample> samples) {
  XmLayout layout;
  XmInstrument instrument;
  instrument.samples = std::move(samples);
  layout.instruments = {instrument};
  return layout;
}

TEST_F(XmLoaderTest, PatternsEmptyOrUnnamedStoreNothing) {
  XmLayout layout = WithInstrument({Ramp(2000)});
  layout.orders = {0, 3, 4};
  layout.patterns.assign(6, XmPattern{});
  layout.patterns[3].empty = true;
  layout.patterns[4].rows = 32;
  layout.patterns[4].cells = {XmCell{31, 1, 0x03, false, 49, 2}};
  layout.patterns[5].cells = {XmCell{0, 0, 0x01, false, 49}};  // named by no order
  ASSERT_EQ(Load(test_support::BuildXm(layout)), PlayerError::kOk);
  EXPECT_EQ(song().patternCount, 5);
  EXPECT_EQ(song().storedPatternCount, 6);
  EXPECT_TRUE(IsNull(song().patterns[3]));
  EXPECT_EQ(song().patternLastRow[4], 31);
  EXPECT_EQ(Row(4, 31)[1], (RowCell{0x40, 1, effect::None, 0, kNoVolume}));
  // Patterns 0..2 and 4: 64 + 64 + 64 + 31 empty rows, and a row with one 3-byte entry.
  EXPECT_EQ(song().patternBytes, 64u * 3 + 31 + 4);
  EXPECT_EQ(song().channelCount, 2);
  EXPECT_EQ(song().portaKeepsSample, 1);
}

// Without stored patterns the pattern store still gives its memory back, so the instruments
// find room after it.
TEST_F(XmLoaderTest, NoStoredPatternsLeaveRoomForTheInstruments) {
  XmLayout layout = WithInstrument({Ramp(2000)});
  layout.patterns.clear();
  ASSERT_EQ(Load(test_support::BuildXm(layout)), PlayerError::kOk);
  EXPECT_EQ(song().storedPatternCount, 0);
  EXPECT_EQ(song().patternBytes, 0u);
  EXPECT_TRUE(IsNull(song().patterns[0]));
  EXPECT_EQ(Sample(0, 0).length, 2000u);
}

TEST(XmCells, CellsConvert) {
  const struct {
    const char* name;
    test_support::Bytes bytes;
    RowCell cell;
  } cases[] = {
      {"key-off note", {0x81, 97}, {kKeyOff, kNoInstrument, effect::None, 0, kNoVolume}},
      {"Kxx keeps its note and tick",
       {0x99, 49, 0x14, 3},
       {0x40, kNoInstrument, effect::KeyOff, 3, kNoVolume}},
      {"lone parameter", {0x90, 0x37}, {kNoNote, kNoInstrument, effect::Arpeggio, 0x37, kNoVolume}},
      {"type 0 without parameter", {0x88, 0x00}, {kNoNote, kNoInstrument, effect::Arpeggio, 0, kNoVolume}},
      {"C50 into an empty volume column",
       {0x98, 0x0C, 0x50},
       {kNoNote, kNoInstrument, effect::None, 0, 0x40}},
      {"C30 with volume 20h",
       {0x9C, 0x30, 0x0C, 0x30},
       {kNoNote, kNoInstrument, effect::SetVolume, 0x30, 0x20}},
      {"full cell", {96, 1, 0x60, 0x0F, 0x20}, {0x7B, 0, effect::SetTempo, 0x20, 0x50}},
      {"note 98 is none", {0x81, 98}, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {"D15", {0x98, 0x0D, 0x15}, {kNoNote, kNoInstrument, effect::PatternBreak, 15, kNoVolume}},
      {"E8y is a panning slide",
       {0x98, 0x0E, 0x83},
       {kNoNote, kNoInstrument, effect::PanningSlide, 3, kNoVolume}},
      {"X2y", {0x98, 0x21, 0x25}, {kNoNote, kNoInstrument, effect::ExtraFinePortaDown, 5, kNoVolume}},
      {"X5y is no global volume slide",
       {0x98, 0x21, 0x53},
       {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {"X0y is no tremor", {0x98, 0x21, 0x03}, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {"X9y", {0x98, 0x21, 0x91}, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {"G, H, L, P, R, T",
       {0x98, 0x1B, 0x12},
       {kNoNote, kNoInstrument, effect::MultiRetrigger, 0x12, kNoVolume}},
      {"unknown type", {0x98, 0x13, 0x12}, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {"volume byte 05h", {0x84, 0x05}, {kNoNote, kNoInstrument, effect::None, 0, 0xF5}},
  };
  for (const auto& c : cases) {
    ByteReader data(c.bytes);
    EXPECT_EQ(ReadXmCell(data), c.cell) << c.name;
    EXPECT_EQ(data.Position(), c.bytes.size()) << c.name;
  }
  ByteReader ended(std::span<const uint8_t>{});
  EXPECT_TRUE(ReadXmCell(ended).IsEmpty());
}

// X6y is a row delay in ticks only where the loader is told so; X60 is none either way.
TEST(XmCells, X6yIsATickDelayOnlyWhenAsked) {
  const struct {
    uint8_t parameter;
    bool tickDelays;
    RowCell cell;
  } cases[] = {
      {0x63, false, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
      {0x63, true, {kNoNote, kNoInstrument, effect::TickDelay, 3, kNoVolume}},
      {0x60, true, {kNoNote, kNoInstrument, effect::None, 0, kNoVolume}},
  };
  for (const auto& c : cases) {
    const test_support::Bytes bytes = {0x98, 0x21, c.parameter};
    ByteReader data(bytes);
    EXPECT_EQ(ReadXmCell(data, c.tickDelays), c.cell) << int{c.parameter} << " " << c.tickDelays;
  }
}

TEST_F(XmLoaderTest, InstrumentsKeepKeyMapEnvelopesAndSamples) {
  XmSample first = Ramp(100);
  first.relativeNote = -13;
  first.finetune = -128;
  first.loopType = 2;
  first.loopStart = 10;
  first.loopLength = 50;
  first.panning = 0x20;
  first.name = "one";
  XmSample second = Ramp(64);
  second.relativeNote = 12;
  XmLayout layout = WithInstrument({first, second});
  XmInstrument& instrument = layout.instruments[0];
  instrument.name = "strings";
  instrument.keyMap[0] = 1;
  instrument.keyMap[3] = 1;
  instrument.volume.points = {{0, 64}, {10, 32}, {300, 0}};
  instrument.volume.flags = 3;
  instrument.volume.sustain = 1;
  instrument.fadeout = 0x1234;
  instrument.vibratoDepth = 9;
  layout.instruments.push_back(XmInstrument{});  // no samples: no envelope block
  ASSERT_EQ(Load(test_support::BuildXm(layout)), PlayerError::kOk);
  EXPECT_EQ(Instrument(0).kind, 1);
  EXPECT_STREQ(Instrument(0).name.data(), "strings");
  EXPECT_EQ(Instrument(0).sampleCount, 2);
  const EnvelopeBlock envelope = Envelope(0);
  EXPECT_EQ(envelope.keyMap[0], 0x01);
  EXPECT_EQ(envelope.keyMap[1], 0x10);
  EXPECT_EQ(envelope.SampleForNote(3), 1);
  EXPECT_EQ(envelope.volEnvPointCount, 3);
  EXPECT_EQ(envelope.volEnvX[2], 300);
  EXPECT_EQ(envelope.volEnvY[1], 32);
  EXPECT_EQ(envelope.volEnvFlags, 3);
  EXPECT_EQ(envelope.volEnvSustain, 1);
  EXPECT_EQ(envelope.fadeout, 0x1234);
  EXPECT_EQ(envelope.autoVibratoDepth, 9);
  const SampleRecord a = Sample(0, 0);
  EXPECT_STREQ(a.name.data(), "one");
  EXPECT_EQ(a.relativeNote, 0xEB);
  EXPECT_EQ(a.periodScale, PeriodScaleFromRate(7894));
  EXPECT_EQ(a.loopMode, 2);
  EXPECT_EQ(a.length, 60u);
  EXPECT_EQ(a.panning, 0x20);
  EXPECT_EQ(Sample(0, 1).relativeNote, 0x10);
  EXPECT_EQ(Sample(0, 1).loopMode, 0);
  EXPECT_EQ(Instrument(1).sampleCount, 0);
  EXPECT_EQ(song().instrumentBytes,
            kInstrumentRecordBytes * 2 + kEnvelopeBlockBytes + 2 * kSampleRecordBytes);
}

TEST_F(XmLoaderTest, SampleDataIsDeltaDecodedAcrossPiecesAndCutAtTheLoopEnd) {
  XmSample longer = Ramp(70'000);
  XmSample looped = Ramp(5000);
  looped.loopType = 1;
  looped.loopStart = 0;
  looped.loopLength = 4000;  // ends 1,000 bytes before the data does
  XmSample after = Ramp(10);
  after.values.assign(10, 33);
  ASSERT_EQ(Load(test_support::BuildXm(WithInstrument({longer, looped, after}))), PlayerError::kOk);
  const SampleRecord a = Sample(0, 0);
  EXPECT_EQ(CardBytes(a.cardStart + 65534, 4), (std::vector<uint8_t>{0xFE, 0xFF, 0x00, 0x01}));
  EXPECT_EQ(CardBytes(a.cardStart + 69999, 1), (std::vector<uint8_t>{static_cast<uint8_t>(69999 & 0xFF)}));
  const SampleRecord b = Sample(0, 1);
  EXPECT_EQ(b.length, 4000u);
  EXPECT_EQ(b.storedLength, 5000u);
  // The next sample's data is read from the right place after the discarded tail.
  EXPECT_EQ(CardBytes(Sample(0, 2).cardStart, 2), (std::vector<uint8_t>{33, 33}));
}

TEST_F(XmLoaderTest, SixteenBitSampleTooLargeForABankIsReducedToItsHighBytes) {
  XmSample big = Ramp(150'000, true);  // 300,000 bytes
  ASSERT_EQ(Load(test_support::BuildXm(WithInstrument({big, Ramp(100, true)}))), PlayerError::kOk);
  const SampleRecord reduced = Sample(0, 0);
  EXPECT_EQ(reduced.is16Bit, 2);
  EXPECT_EQ(reduced.storedLength, 150'000u);
  EXPECT_EQ(reduced.length, 150'000u);
  const uint16_t value = static_cast<uint16_t>(static_cast<int16_t>(100'000 * 7));
  EXPECT_EQ(CardBytes(reduced.cardStart + 100'000, 1),
            (std::vector<uint8_t>{static_cast<uint8_t>(value >> 8)}));
  const SampleRecord kept = Sample(0, 1);
  EXPECT_EQ(kept.is16Bit, 1);
  EXPECT_EQ(CardBytes(kept.cardStart + 2 * 99, 2), (std::vector<uint8_t>{99 * 7 & 0xFF, 99 * 7 >> 8}));
}

TEST_F(XmLoaderTest, FilesBeyondTheModelAreRefused) {
  const struct {
    const char* name;
    void (*change)(XmLayout&);
  } cases[] = {
      {"33 channels", [](XmLayout& layout) { layout.channels = 33; }},
      {"no orders", [](XmLayout& layout) { layout.orders.clear(); }},
      {"17 samples", [](XmLayout& layout) { layout.instruments[0].samples.assign(17, Ramp(10)); }},
      {"129 instruments", [](XmLayout& layout) { layout.instruments.assign(129, XmInstrument{}); }},
      {"short instrument header", [](XmLayout& layout) { layout.instruments[0].headerSize = 100; }},
  };
  for (const auto& c : cases) {
    XmLayout layout = WithInstrument({Ramp(2000)});
    c.change(layout);
    EXPECT_EQ(Load(test_support::BuildXm(layout)), PlayerError::kUnknownFormat) << c.name;
  }
}

// An XM's finetune nibble counts from 8 (none); the stored parameter is the engine's signed
// nibble: E53 is five eighths of a semitone flat, E5C four sharp.
TEST(XmCells, FinetuneNibbleCountsFromEight) {
  const struct {
    uint8_t parameter;
    uint8_t stored;
  } cases[] = {{0x53, 0x0B}, {0x5C, 0x04}, {0x58, 0x00}, {0x50, 0x08}, {0x5F, 0x07}};
  for (const auto& c : cases) {
    const test_support::Bytes bytes = {0x98, 0x0E, c.parameter};
    ByteReader data(bytes);
    EXPECT_EQ(ReadXmCell(data), (RowCell{kNoNote, kNoInstrument, effect::SetFinetune, c.stored, kNoVolume}))
        << std::hex << int{c.parameter};
  }
}

}  // namespace
}  // namespace zorvan::player
