#include <random>

#include "player/loader/it_sample_codec.h"
#include "player/loader/loaders.h"
#include "player/loader_fixture.h"
#include "support/it_builder.h"

namespace zorvan::player {
namespace {

using test_support::ItCellSpec;
using test_support::ItInstrumentSpec;
using test_support::ItLayout;
using test_support::ItSampleSpec;
using ItLoaderTest = LoaderFixture;

// A file at least as long as the header the front reads first.
ItSampleSpec Padding() {
  ItSampleSpec sample;
  sample.values.assign(1200, 0);
  return sample;
}

ItCellSpec Cell(unsigned row, unsigned channel, int note, uint8_t instrument = 0, int volume = -1,
                char command = 0, uint8_t parameter = 0) {
  ItCellSpec cell;
  cell.row = row;
  cell.channel = channel;
  cell.note = note;
  cell.instrument = instrument;
  cell.volume = volume;
  cell.command = command == 0 ? 0 : static_cast<uint8_t>(command - 'A' + 1);
  cell.parameter = parameter;
  return cell;
}

TEST_F(ItLoaderTest, SongHeaderOrdersAndJumpsToSkippedOrders) {
  ItLayout layout;
  layout.title = "an impulse";
  layout.speed = 4;
  layout.tempo = 140;
  layout.globalVolume = 100;
  layout.flags = 0x01;  // stereo, period slides
  layout.orders = {1, 254, 0, 1, 255, 0};
  layout.patterns.resize(2);
  layout.samples = {Padding()};
  layout.cells = {Cell(0, 0, -1, 0, -1, 'B', 1), Cell(1, 0, -1, 0, -1, 'B', 3)};
  layout.message = "first line\rsecond";
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(song().message, "first line\rsecond");
  EXPECT_EQ(song().format, ModuleFormat::kIt);
  EXPECT_STREQ(song().title.data(), "an impulse");
  EXPECT_EQ(song().initialSpeed, 4);
  EXPECT_EQ(song().initialTempo, 140);
  EXPECT_EQ(song().initialGlobalVolume, 100);
  EXPECT_EQ(song().wideGlobalVolume, 1);
  EXPECT_EQ(song().columnPortaSteps, 1);
  EXPECT_EQ(song().linearFrequencies, 0);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ((std::vector<uint8_t>(song().orders.begin(), song().orders.begin() + 3)),
            (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(song().patternCount, 2);
  // Stored order 1 is a skip: a jump there lands on the kept order after it.
  EXPECT_EQ(Row(0, 0)[0].effect, effect::PositionJump);
  EXPECT_EQ(Row(0, 0)[0].parameter, 1);
  EXPECT_EQ(Row(0, 1)[0].parameter, 2);
}

TEST_F(ItLoaderTest, ChannelsThatCarryDataBecomeSongChannelsWithTheirPans) {
  ItLayout layout;
  layout.samples = {Padding()};
  layout.channelPans[0] = 0;
  layout.channelPans[3] = 0x80 | 32;  // off: its data is dropped
  layout.channelPans[5] = 64;
  layout.channelPans[40] = 100;  // surround plays in the centre
  layout.cells = {Cell(0, 0, 60, 1), Cell(0, 3, 60, 1), Cell(1, 5, 62, 1), Cell(2, 40, 64, 1)};
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(song().fileChannelCount, 3);
  EXPECT_EQ(song().channelCount, 3);
  EXPECT_EQ(song().defaultChannelPanning[0], kPanExplicit + 0);
  EXPECT_EQ(song().defaultChannelPanning[1], kPanExplicit + 15);
  EXPECT_EQ(song().defaultChannelPanning[2], kPanCentre);
  EXPECT_EQ(Row(0, 1)[1].note, 0x42);
  EXPECT_EQ(Row(0, 2)[2].note, 0x44);
  EXPECT_TRUE(Row(0, 0)[1].IsEmpty());

  layout.flags = 0x08;  // mono
  ReleaseSongStores(*player);
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(song().defaultChannelPanning[1], kPanCentre);
}

TEST_F(ItLoaderTest, CellsConvertToTheModel) {
  struct Case {
    ItCellSpec in;
    RowCell out;
  };
  constexpr uint8_t kNone = effect::None;
  const std::vector<Case> cases = {
      {Cell(0, 0, 60, 2), {0x40, 1, kNone, 0, kNoVolume}},
      {Cell(0, 0, 5), {0x05, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, 119), {0x8B, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, 255), {kKeyOff, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, 200), {kNoteFade, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, 254, 0, 40), {kNoteCut, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, 33), {kNoNote, kNoInstrument, kNone, 0, 33}},
      {Cell(0, 0, -1, 0, 67), {kNoNote, kNoInstrument, kNone, 0, 0x82}},
      {Cell(0, 0, -1, 0, 80), {kNoNote, kNoInstrument, kNone, 0, 0x75}},
      {Cell(0, 0, -1, 0, 86), {kNoNote, kNoInstrument, kNone, 0, 0x61}},
      {Cell(0, 0, -1, 0, 104), {kNoNote, kNoInstrument, kNone, 0, 0x59}},
      {Cell(0, 0, -1, 0, 107), {kNoNote, kNoInstrument, effect::PortaDown, 8, kNoVolume}},
      {Cell(0, 0, -1, 0, 192), {kNoNote, kNoInstrument, kNone, 0, 0xBF}},
      {Cell(0, 0, -1, 0, 197), {kNoNote, kNoInstrument, effect::TonePorta, 16, kNoVolume}},
      // Beside another effect the column's portamento stays in the column, as its step.
      {Cell(0, 0, -1, 0, 198, 'A', 3), {kNoNote, kNoInstrument, effect::SetSpeed, 3, 0xF5}},
      // The column's vibrato depth at the effect's scale: halved without the old effects.
      {Cell(0, 0, -1, 0, 205), {kNoNote, kNoInstrument, effect::Vibrato, 1, kNoVolume}},
      {Cell(0, 0, -1, 0, 206), {kNoNote, kNoInstrument, effect::FineVibrato, 6, kNoVolume}},
      {Cell(0, 0, -1, 0, 206, 'A', 3), {kNoNote, kNoInstrument, effect::SetSpeed, 3, 0xA2}},
      {Cell(0, 0, -1, 0, -1, 'A', 0), {kNoNote, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'A', 3), {kNoNote, kNoInstrument, effect::SetSpeed, 3, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'C', 0x12), {kNoNote, kNoInstrument, effect::PatternBreak, 0x12, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'D', 0x0F), {kNoNote, kNoInstrument, effect::VolumeSlide, 0x0F, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'D', 0x3F), {kNoNote, kNoInstrument, effect::FineVolumeUp, 3, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'H', 0x44), {kNoNote, kNoInstrument, effect::Vibrato, 0x42, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'H', 0x43), {kNoNote, kNoInstrument, effect::FineVibrato, 0x46, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'T', 0x10), {kNoNote, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'T', 0x90), {kNoNote, kNoInstrument, effect::SetTempo, 0x90, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'V', 0x80), {kNoNote, kNoInstrument, effect::SetGlobalVolume, 0x80, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'V', 0x81), {kNoNote, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'X', 0xC0), {kNoNote, kNoInstrument, effect::SetPanning, 0xC0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0xB2), {kNoNote, kNoInstrument, effect::PatternLoop, 0x82, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x71), {kNoNote, kNoInstrument, effect::NoteActions, 1, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x91), {kNoNote, kNoInstrument, effect::Surround, 1, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x90), {kNoNote, kNoInstrument, effect::Surround, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x9E), {kNoNote, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0xA3), {kNoNote, kNoInstrument, effect::HighOffset, 3, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x53), {kNoNote, kNoInstrument, effect::PanbrelloWaveform, 3, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x31), {kNoNote, kNoInstrument, effect::VibratoWaveform, 1, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'P', 0xF2),
       {kNoNote, kNoInstrument, effect::ChannelPanningSlide, 0xF2, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'Y', 0x48), {kNoNote, kNoInstrument, effect::Panbrello, 0x48, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'S', 0x63), {kNoNote, kNoInstrument, effect::TickDelay, 3, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'T', 0x05), {kNoNote, kNoInstrument, effect::TempoSlide, 0x05, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'M', 0x30), {kNoNote, kNoInstrument, effect::SetChannelVolume, 0x30, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'N', 0x02),
       {kNoNote, kNoInstrument, effect::ChannelVolumeSlide, 0x02, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'W', 0x30),
       {kNoNote, kNoInstrument, effect::GlobalVolumeSlide, 0x30, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'W', 0x3F),
       {kNoNote, kNoInstrument, effect::FineGlobalVolumeSlide, 0x30, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'W', 0xF2),
       {kNoNote, kNoInstrument, effect::FineGlobalVolumeSlide, 0x02, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'W', 0x32), {kNoNote, kNoInstrument, kNone, 0, kNoVolume}},
      {Cell(0, 0, -1, 0, -1, 'Z', 0x40), {kNoNote, kNoInstrument, kNone, 0, kNoVolume}},
  };
  for (const Case& c : cases) {
    ItLayout layout;
    layout.samples = {Padding()};
    layout.cells = {c.in};
    ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
    const RowCell got = Row(0, 0)[0];
    EXPECT_EQ(got, c.out) << "note " << c.in.note << " volume " << c.in.volume << " command "
                          << int{c.in.command} << " parameter " << int{c.in.parameter};
    ReleaseSongStores(*player);
  }
}

// A command of 0 takes the kind (fine or not) from its own memory, which Fxx shares with Exx,
// not from the channel's last command.
TEST_F(ItLoaderTest, RepeatedCommandsTakeTheirOwnMemory) {
  ItLayout layout;
  layout.samples = {Padding()};
  layout.cells = {Cell(0, 0, -1, 0, -1, 'D', 0x3F), Cell(1, 0, -1, 0, -1, 'E', 0xF1),
                  Cell(2, 0, -1, 0, -1, 'D', 0x00), Cell(3, 0, -1, 0, -1, 'F', 0x00),
                  Cell(4, 0, -1, 0, -1, 'W', 0x00)};
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(Row(0, 2)[0], (RowCell{kNoNote, kNoInstrument, effect::FineVolumeUp, 0, kNoVolume}));
  EXPECT_EQ(Row(0, 3)[0], (RowCell{kNoNote, kNoInstrument, effect::FinePortaUp, 0, kNoVolume}));
  // W's memory is empty: the slide of 0 is left to the engine's memory.
  EXPECT_EQ(Row(0, 4)[0], (RowCell{kNoNote, kNoInstrument, effect::GlobalVolumeSlide, 0, kNoVolume}));
}

TEST_F(ItLoaderTest, MaskMemoryRepeatsAChannelsLastFields) {
  ItLayout layout;
  layout.samples = {Padding()};
  ItCellSpec repeated = Cell(1, 2, 60, 1, 30, 'D', 0x02);
  repeated.repeatLast = true;
  layout.cells = {Cell(0, 2, 60, 1, 30, 'D', 0x02), repeated, Cell(2, 2, 62, 0)};
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(Row(0, 1)[0], Row(0, 0)[0]);
  EXPECT_EQ(Row(0, 2)[0], (RowCell{0x42, kNoInstrument, effect::None, 0, kNoVolume}));
}

TEST_F(ItLoaderTest, SampleDataReachesTheCardInEveryStoredForm) {
  std::vector<int32_t> ramp8, wave16;
  std::mt19937 random(7);
  for (int k = 0; k < 40000; ++k) ramp8.push_back(static_cast<int8_t>((k * 7) ^ (k >> 3)));
  for (int k = 0; k < 20000; ++k) wave16.push_back(static_cast<int16_t>(random()));
  struct Case {
    const char* name;
    bool is16Bit, isSigned, compressed, doubleDelta, stereo;
  };
  const Case cases[] = {
      {"8-bit signed", false, true, false, false, false},
      {"8-bit unsigned", false, false, false, false, false},
      {"16-bit signed", true, true, false, false, false},
      {"16-bit unsigned", true, false, false, false, false},
      {"8-bit stereo, left kept", false, true, false, false, true},
      {"8-bit 2.14", false, true, true, false, false},
      {"8-bit 2.15", false, true, true, true, false},
      {"16-bit 2.14", true, true, true, false, false},
      {"16-bit 2.15 stereo", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    ItSampleSpec sample;
    sample.values = c.is16Bit ? wave16 : ramp8;
    sample.is16Bit = c.is16Bit;
    sample.isSigned = c.isSigned;
    sample.compressed = c.compressed;
    sample.doubleDelta = c.doubleDelta;
    sample.stereo = c.stereo;
    ItLayout layout;
    layout.samples = {sample};
    ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk) << c.name;
    const SampleRecord record = Sample(0);
    ASSERT_EQ(record.is16Bit, c.is16Bit ? 1 : 0) << c.name;
    ASSERT_EQ(record.length, sample.values.size() * (c.is16Bit ? 2 : 1)) << c.name;
    std::vector<uint8_t> expected;
    for (int32_t value : sample.values) {
      expected.push_back(static_cast<uint8_t>(value));
      if (c.is16Bit) expected.push_back(static_cast<uint8_t>(value >> 8));
    }
    EXPECT_EQ(CardBytes(record.cardStart, record.length), expected) << c.name;
    ReleaseSongStores(*player);
  }
}

TEST_F(ItLoaderTest, LoopsSustainLoopsAndSampleValues) {
  ItSampleSpec looped = Padding();
  looped.loop = true;
  looped.loopBegin = 100;
  looped.loopEnd = 900;
  looped.volume = 80;  // beyond 64
  looped.pan = 0x80 | 32;
  looped.c5Speed = 16726;
  ItSampleSpec sustained = Padding();
  sustained.is16Bit = true;
  sustained.sustainLoop = true;
  sustained.pingPongSustain = true;
  sustained.sustainBegin = 10;
  sustained.sustainEnd = 20;
  ItSampleSpec broken = Padding();
  broken.loop = true;
  broken.loopBegin = 500;
  broken.loopEnd = 400;
  ItLayout layout;
  layout.samples = {looped, sustained, broken};
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(Sample(0).loopMode, 1);
  EXPECT_EQ(Sample(0).loopStart, 100u);
  EXPECT_EQ(Sample(0).length, 900u);
  EXPECT_EQ(Sample(0).volume, 64);
  EXPECT_EQ(Sample(0).panning, 128);
  EXPECT_EQ(Sample(0).periodScale, PeriodScaleFromRate(16726));
  // The sustain loop is kept beside the record, which plays the whole sample after the key-off.
  EXPECT_EQ(Sample(1).loopMode, 0);
  EXPECT_EQ(Sample(1).length, 2400u);
  EXPECT_EQ(song().sustainLoops[1][0].startFrame, 10u);
  EXPECT_EQ(song().sustainLoops[1][0].endFrame, 20u);
  EXPECT_EQ(song().sustainLoops[1][0].loopMode, 2);
  EXPECT_EQ(song().sustainLoops[0][0].endFrame, 0u);
  EXPECT_EQ(Sample(2).loopMode, 0);
  EXPECT_EQ(Sample(2).length, 1200u);
}

TEST_F(ItLoaderTest, InstrumentsMapNotesToSamplesWithTheirTranspositions) {
  ItLayout layout;
  layout.flags = 0x0D;  // instruments
  layout.samples = {Padding(), Padding()};
  ItInstrumentSpec drums;
  drums.name = "drums";
  drums.sample = 1;
  drums.noteTable = {{60, {72, 2}}, {61, {60, 2}}, {62, {62, 0}}};
  drums.fadeout = 100;
  drums.volume.flags = 0x05;  // on, sustain loop
  drums.volume.nodes = {{64, 0}, {32, 10}, {0, 30}};
  drums.volume.sustainStart = 1;
  drums.volume.sustainEnd = 2;
  drums.panning.flags = 0x0B;  // on, loop, carry
  drums.panning.nodes = {{-32, 0}, {32, 8}};
  drums.panning.loopEnd = 1;
  ItInstrumentSpec panned;
  panned.pan = 16;
  layout.instruments = {drums, panned};
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  EXPECT_EQ(song().instrumentCount, 2);
  const InstrumentRecord record = Instrument(0);
  EXPECT_STREQ(record.name.data(), "drums");
  EXPECT_EQ(record.kind, kInstrumentKeyMapKeepsPan);
  ASSERT_EQ(record.sampleCount, 3);  // sample 1 as it is, sample 2 an octave up and as it is
  const EnvelopeBlock block = Envelope(0);
  EXPECT_EQ(block.SampleForNote(47), 0);             // IT note 59
  EXPECT_EQ(block.SampleForNote(48), 1);             // IT note 60 plays 72 on sample 2
  EXPECT_EQ(block.SampleForNote(49), 2);             // IT note 61 plays 60 on sample 2
  EXPECT_EQ(block.SampleForNote(50), kNoKeySample);  // no sample: silent
  EXPECT_EQ(Sample(0, 1).relativeNote, 0x10);
  EXPECT_EQ(Sample(0, 2).relativeNote, 0xFB);  // -1 semitone
  EXPECT_EQ(block.fadeout, 3200);
  EXPECT_EQ(block.volEnvFlags, 0x03);
  EXPECT_EQ(block.volEnvPointCount, 3);
  EXPECT_EQ(block.volEnvX[1], 10);
  EXPECT_EQ(block.volEnvY[1], 32);
  EXPECT_EQ(block.volEnvSustain, 1);
  EXPECT_EQ(block.panEnvFlags, 0x05);
  EXPECT_EQ(block.panEnvY[0], 0);
  EXPECT_EQ(block.panEnvY[1], 64);
  EXPECT_EQ(block.panEnvLoopEnd, 1);
  EXPECT_EQ(song().envelopeCarry[0], 2);  // the panning envelope's alone
  EXPECT_EQ(song().envelopeSustainEnd[0][0], 2);
  EXPECT_EQ(song().envelopeCarry[1], 0);
  EXPECT_EQ(Instrument(1).kind, kInstrumentKeyMap);
  EXPECT_EQ(Sample(1, 0).panning, 64);
}

// A drum kit: every key of two octaves plays a sample of its own at C-5, more samples than four
// bits a key could name. Each key keeps its own sample and transposition, and the instrument after
// it still finds its own.
TEST_F(ItLoaderTest, DrumKitGivesEveryKeyItsOwnSample) {
  constexpr unsigned kKeys = 24, kFirstNote = 36;
  ItLayout layout;
  layout.flags = 0x0D;  // instruments
  ItInstrumentSpec kit;
  kit.sample = 0;  // the keys outside the kit are empty
  for (unsigned k = 0; k < kKeys; ++k) {
    ItSampleSpec sample;
    sample.values.assign(100 + 10 * k, 0);
    layout.samples.push_back(sample);
    kit.noteTable.push_back({kFirstNote + k, {60, static_cast<uint8_t>(k + 1)}});
  }
  ItInstrumentSpec next;
  next.sample = 3;
  layout.instruments = {kit, next};
  ASSERT_EQ(Load(test_support::BuildIt(layout)), PlayerError::kOk);
  ASSERT_EQ(Instrument(0).sampleCount, kKeys);
  const EnvelopeBlock block = Envelope(0);
  for (unsigned k = 0; k < kKeys; ++k) {
    const uint8_t slot = block.SampleForNote(static_cast<uint8_t>(kFirstNote + k - 12));
    ASSERT_LT(slot, kKeys) << "key " << k;
    EXPECT_EQ(Sample(0, slot).length, 100 + 10 * k) << "key " << k;
    EXPECT_EQ(Sample(0, slot).relativeNote, RelativeNote(static_cast<int8_t>(24 - k))) << "key " << k;
  }
  EXPECT_EQ(block.SampleForNote(kFirstNote + kKeys - 12), kNoKeySample);  // a key of sample 0
  EXPECT_EQ(Instrument(1).sampleCount, 1);
  EXPECT_EQ(Sample(1, 0).length, 120u);
  EXPECT_EQ(Sample(1, 0).cardStart, Sample(0, 2).cardStart);
}

TEST_F(ItLoaderTest, RefusedCutAndBrokenFiles) {
  ItLayout good;
  good.samples = {Padding()};
  good.samples[0].compressed = true;
  const test_support::Bytes file = test_support::BuildIt(good);

  ItLayout tooManyOrders = good;
  tooManyOrders.orders.assign(300, 0);
  EXPECT_EQ(Load(test_support::BuildIt(tooManyOrders)), PlayerError::kUnknownFormat);

  ItLayout tooManySamples = good;
  tooManySamples.samples.assign(129, Padding());
  EXPECT_EQ(Load(test_support::BuildIt(tooManySamples)), PlayerError::kUnknownFormat);

  test_support::Bytes cut(file.begin(), file.end() - 10);
  EXPECT_EQ(Load(cut), PlayerError::kCorruptedModule);
  ReleaseSongStores(*player);

  test_support::Bytes header(file.begin(), file.begin() + 100);
  EXPECT_EQ(Load(header), PlayerError::kCorruptedModule);
  ReleaseSongStores(*player);

  // A width of 0 at the start of the first block's stream: the data cannot be whole.
  test_support::Bytes broken = file;
  const auto U32At = [&broken](size_t at) {
    return broken[at] | (broken[at + 1] << 8) | (broken[at + 2] << 16) | (uint32_t{broken[at + 3]} << 24);
  };
  const uint32_t sampleHeader = U32At(192 + good.orders.size());
  const uint32_t stream = U32At(sampleHeader + 72) + 2;
  broken[stream] = 0xFF;
  broken[stream + 1] = 0x01;
  EXPECT_EQ(Load(broken), PlayerError::kCorruptedModule);
}

TEST(ItSampleCodec, RoundTripsAndStopsAtABrokenStream) {
  std::mt19937 random(3);
  for (bool wide : {false, true}) {
    for (bool doubleDelta : {false, true}) {
      std::vector<int32_t> values;
      // Quiet stretches, then loud ones, so that every width is used.
      for (int k = 0; k < 3000; ++k) {
        const int range = (k / 300) % 2 ? (wide ? 65536 : 256) : 7;
        const int32_t v = static_cast<int32_t>(random() % range) - range / 2;
        values.push_back(wide ? static_cast<int16_t>(v) : static_cast<int8_t>(v));
      }
      const test_support::Bytes packed = test_support::CompressItSample(values, wide, doubleDelta);
      const size_t streamBytes = packed[0] | (packed[1] << 8);
      std::vector<uint8_t> out(values.size() * (wide ? 2 : 1), 0xAA);
      const ItBlockResult result =
          DecodeItBlock(std::span(packed).subspan(2, streamBytes), wide, doubleDelta, out);
      EXPECT_TRUE(result.intact);
      ASSERT_EQ(result.samples, values.size());
      for (size_t k = 0; k < values.size(); ++k) {
        const int32_t got =
            wide ? static_cast<int16_t>(out[2 * k] | (out[2 * k + 1] << 8)) : static_cast<int8_t>(out[k]);
        ASSERT_EQ(got, values[k]) << "frame " << k << (wide ? " 16-bit" : " 8-bit");
      }
      // Cut short: what came is decoded, the rest is left alone and the block is not whole.
      std::vector<uint8_t> shortOut(out.size(), 0xAA);
      const ItBlockResult cut =
          DecodeItBlock(std::span(packed).subspan(2, streamBytes / 2), wide, doubleDelta, shortOut);
      EXPECT_FALSE(cut.intact);
      EXPECT_LT(cut.samples, values.size());
      EXPECT_EQ(shortOut.back(), 0xAA);
    }
  }
  // Found by the fuzzer: a whole block of the largest steps sums past 32 bits in the 2.15 form;
  // the sums wrap as the samples do.
  std::vector<uint8_t> loud((kItBlockSamples8 * 9 + 7) / 8, 0);
  for (uint32_t k = 0; k < kItBlockSamples8; ++k)
    for (unsigned bit = 0; bit < 9; ++bit)
      if ((0x07Fu >> bit) & 1) loud[(9 * k + bit) / 8] |= static_cast<uint8_t>(1u << ((9 * k + bit) % 8));
  std::vector<uint8_t> loudOut(kItBlockSamples8);
  EXPECT_EQ(DecodeItBlock(loud, false, true, loudOut).samples, kItBlockSamples8);
  EXPECT_EQ(loudOut[2], static_cast<uint8_t>(127 + 254 + 381));
  // At the widest width a value asking for width 0 names none.
  const std::vector<uint8_t> zeroWidth = {0xFF, 0x01};  // nine bits: 1FFh
  std::vector<uint8_t> out(4, 0);
  EXPECT_FALSE(DecodeItBlock(zeroWidth, false, false, out).intact);
}

}  // namespace
}  // namespace zorvan::player
