// The stand-alone player's own loading step: files cut inside their sample data, and songs with
// more sample data than the card holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "player/gus/card_fit.h"
#include "player/listening_load.h"
#include "player/loader/load_module.h"
#include "player/module_run.h"
#include "support/it_builder.h"
#include "support/module_builder.h"
#include "support/scratch_folder.h"

namespace zorvan::player {
namespace {

using test_support::Bytes;

constexpr LoadChoices kListening{.playCutFiles = true, .fitToCard = true};

// A module file in a folder of its own, and a machine to load it on.
struct Loaded {
  test_support::ScratchFolder folder;
  std::unique_ptr<ModuleRun> run = std::make_unique<ModuleRun>();

  PlayerError Load(const Bytes& bytes, const std::string& name, const LoadChoices& choices) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    run = std::make_unique<ModuleRun>();
    return run->Start((folder / name).string(), {}, 0, 1, choices);
  }
  const LoadNotes& Notes() { return run->PlayerContext().notes; }
};

// One sample of 4000 bytes, the last thing in each file; values that are never 0.
constexpr uint32_t kSampleBytes = 4000;
Bytes ModuleWithOneSample(const std::string& format) {
  if (format == "mod") {
    test_support::ModLayout layout;
    test_support::ModSample sample;
    sample.lengthWords = kSampleBytes / 2;
    sample.data.assign(kSampleBytes, 50);
    layout.samples = {sample};
    return test_support::BuildMod(layout);
  }
  if (format == "s3m") {
    test_support::S3mLayout layout;
    test_support::S3mInstrument instrument;
    instrument.data.assign(kSampleBytes, 0xC0);
    layout.instruments = {instrument};
    return test_support::BuildS3m(layout);
  }
  test_support::XmLayout layout;
  test_support::XmInstrument instrument;
  test_support::XmSample sample;
  sample.values.assign(kSampleBytes, 50);
  instrument.samples = {sample};
  layout.instruments = {instrument, instrument};  // the second one lies wholly past a cut
  return test_support::BuildXm(layout);
}

// Cut by 1 to 50 % of its sample data, a file plays, the part it lacks silent on the card; the
// programming interface refuses it as always. Cut inside its patterns it stays refused.
TEST(ListeningLoad, FilesCutInsideTheirSampleDataPlay) {
  for (const std::string format : {"mod", "s3m", "xm"}) {
    const Bytes whole = ModuleWithOneSample(format);
    const bool xm = format == "xm";
    const size_t sampleData = xm ? 2 * (kSampleBytes + 40 + 263) : kSampleBytes;  // from the end
    for (const uint32_t cut : {40u, 1000u, 2000u}) {
      SCOPED_TRACE(format + " cut by " + std::to_string(cut));
      const Bytes bytes(whole.begin(),
                        whole.end() - static_cast<std::ptrdiff_t>((xm ? sampleData / 2 : 0) + cut));
      Loaded loaded;
      ASSERT_EQ(loaded.Load(bytes, "cut." + format, kListening), PlayerError::kOk);
      EXPECT_EQ(MissingSampleBytes(loaded.Notes()), cut);
      EXPECT_EQ(loaded.Notes().lostInstruments, xm ? 1 : 0);
      const auto dram = loaded.run->Machine().Card().Dram();
      EXPECT_NE(dram[0], 0);                       // what arrived
      EXPECT_EQ(dram[kSampleBytes - cut + 1], 0);  // what did not: silence
      EXPECT_EQ(dram[kSampleBytes - 1], 0);
      EXPECT_EQ(loaded.Load(bytes, "cut." + format, {}), PlayerError::kCorruptedModule);
    }
    // Cut a few bytes into its first pattern (the header is 1084 bytes for a MOD, 336 for an XM;
    // an S3M's pattern comes before its sample data).
    const size_t patternsAt = format == "mod" ? 1084 : xm ? 336 : 0;
    size_t keep = patternsAt + 8;
    if (format == "s3m") keep = whole.size() - kSampleBytes - 16 - 50;
    Loaded loaded;
    EXPECT_EQ(loaded.Load(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)),
                          "short." + format, kListening),
              PlayerError::kCorruptedModule)
        << format;
  }
}

// An IT song whose notes go on in the background plays on the voices its first pass uses: here
// its two channels (file channels 0 and 3) and the one note that goes on, not twice the channels.
TEST(ListeningLoad, ItSongPlaysOnTheVoicesItsFirstPassUses) {
  test_support::ItLayout layout;
  layout.flags = 0x0D;  // stereo, instruments, linear slides
  test_support::ItSampleSpec sample;
  sample.values.assign(400, 40);
  layout.samples = {sample};
  test_support::ItInstrumentSpec instrument;
  instrument.newNoteAction = 1;  // the note goes on
  layout.instruments = {instrument};
  layout.cells = {{.row = 0, .channel = 0, .note = 60, .instrument = 1},
                  {.row = 1, .channel = 0, .note = 62, .instrument = 1},
                  {.row = 0, .channel = 3, .note = 60, .instrument = 1}};
  Loaded loaded;
  ASSERT_EQ(loaded.Load(test_support::BuildIt(layout), "nna.it", kListening), PlayerError::kOk);
  const Song& song = loaded.run->PlayerContext().song;
  EXPECT_EQ(song.channelCount, 2);
  EXPECT_EQ(CardVoicesOf(song), 3);
}

// A sine of period `period` frames, as 16-bit values.
std::vector<int32_t> Sine(size_t frames, int period) {
  std::vector<int32_t> values(frames);
  for (size_t k = 0; k < frames; ++k)
    values[k] = static_cast<int32_t>(20000 * std::sin(2 * M_PI * k / period));
  return values;
}

// Plays a fitted song whose instruments 1..count each start a note 8 rows (0.96 s) after the one
// before: each must sound, at `hz` (measured over 0.7 s, its first 200 ms passed over).
void ExpectEachInstrumentAtItsPitch(ModuleRun& run, unsigned count, double hz) {
  std::vector<int16_t> frames;
  double rateHz = 0;
  for (int step = 0; step < static_cast<int>(count * 96 + 50); ++step) {
    run.Run(10 * machine::kNsPerMs);
    for (double rate; (rate = run.TakeFrames(frames)) != 0;) rateHz = rate;
  }
  size_t origin = 0;
  while (origin < frames.size() && frames[origin] == 0) origin += 2;
  for (unsigned i = 0; i < count; ++i) {
    const size_t begin = origin + 2 * static_cast<size_t>((i * 0.96 + 0.2) * rateHz);
    const size_t end = origin + 2 * static_cast<size_t>((i * 0.96 + 0.9) * rateHz);
    ASSERT_LE(end, frames.size());
    double level = 0;
    unsigned crossings = 0;
    for (size_t k = begin; k < end; k += 2) {
      level += std::abs(frames[k]);
      if (k > begin && (frames[k - 2] < 0) != (frames[k] < 0)) ++crossings;
    }
    const double seconds = static_cast<double>(end - begin) / 2 / rateHz;
    EXPECT_GT(level / (seconds * rateHz), 1000) << "instrument " << i + 1;
    EXPECT_NEAR(crossings / 2.0 / seconds, hz, hz * 0.02) << "instrument " << i + 1;
  }
}

// Eight instruments of 325,000 16-bit frames each (2.6 M frames, 5.2 MB), each a sine of 64
// frames a period (130.7 Hz at C-4). Fitted, every one has a place (all 8-bit, some at 1/2, some
// at 1/4 of their rate) and sounds at its pitch; placed as they stand, most are left out.
TEST(ListeningLoad, SongBiggerThanTheCardIsFitted) {
  test_support::XmLayout layout;
  layout.channels = 2;
  for (unsigned i = 0; i < 8; ++i) {
    test_support::XmInstrument instrument;
    test_support::XmSample sample;
    sample.is16Bit = true;
    sample.values = Sine(325000, 64);
    instrument.samples = {sample};
    layout.instruments.push_back(instrument);
    test_support::XmCell cell;
    cell.row = 8 * i;
    cell.note = 49;
    cell.instrument = static_cast<uint8_t>(i + 1);
    cell.fields = 0x03;
    layout.patterns[0].cells.push_back(cell);
  }
  const Bytes bytes = test_support::BuildXm(layout);
  Loaded plain;
  ASSERT_EQ(plain.Load(bytes, "big.xm", {}), PlayerError::kOk);
  EXPECT_TRUE(AnySampleLeftOut(plain.Notes()));

  Loaded fitted;
  ASSERT_EQ(fitted.Load(bytes, "big.xm", kListening), PlayerError::kOk);
  EXPECT_FALSE(AnySampleLeftOut(fitted.Notes()));
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(fitted.Notes().Of(i, 0).to8Bit, 1) << i;
    EXPECT_EQ(fitted.Notes().Of(i, 0).halvings, i < 4 ? 2 : 1) << i;
  }
  ExpectEachInstrumentAtItsPitch(*fitted.run, 8, 8363.0 / 64);
}

// Nine MOD samples of 128 KB (uploaded in pieces), or seventeen S3M samples of 64,000 bytes
// (unsigned data), are more than the card holds: the longest go at half their rate and all sound
// at their pitch (period 428 and an S3M C-4 at 8363 Hz play 8363 points a second: a sine of 64
// points a period at 130.7 Hz).
TEST(ListeningLoad, ModAndS3mBiggerThanTheCardAreFitted) {
  test_support::ModLayout mod;
  test_support::ModSample modSample;
  modSample.lengthWords = 0xFFFF;
  for (int32_t v : Sine(2u * 0xFFFF, 64)) modSample.data.push_back(static_cast<uint8_t>(v / 256));
  for (unsigned i = 0; i < 9; ++i) {
    mod.samples.push_back(modSample);
    mod.cells.push_back({i / 8, 8 * (i % 8), 0, 428, static_cast<uint8_t>(i + 1), 0, 0});
  }
  mod.songLength = 2;
  mod.orders[1] = 1;
  test_support::S3mLayout s3m;
  test_support::S3mInstrument s3mSample;
  for (int32_t v : Sine(64000, 64)) s3mSample.data.push_back(static_cast<uint8_t>(v / 256 + 128));
  for (unsigned i = 0; i < 17; ++i) {
    s3m.instruments.push_back(s3mSample);
    test_support::S3mCell cell;
    cell.pattern = i / 8;
    cell.row = 8 * (i % 8);
    cell.hasNote = true;
    cell.note = 0x40;
    cell.instrument = static_cast<uint8_t>(i + 1);
    s3m.cells.push_back(cell);
  }
  s3m.patternCount = 3;
  s3m.orders = {0, 1, 2, 0xFF};
  struct Case {
    const char* name;
    Bytes bytes;
    unsigned count;
  };
  const Case cases[] = {{"big.mod", test_support::BuildMod(mod), 9},
                        {"big.s3m", test_support::BuildS3m(s3m), 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded fitted;
    ASSERT_EQ(fitted.Load(c.bytes, c.name, kListening), PlayerError::kOk);
    EXPECT_FALSE(AnySampleLeftOut(fitted.Notes()));
    EXPECT_EQ(fitted.Notes().Of(0, 0).halvings, 1);
    ExpectEachInstrumentAtItsPitch(*fitted.run, c.count, 8363.0 / 64);
  }
}

// Where the data of an IT file's sample `index` begins.
uint32_t ItSampleDataAt(const Bytes& file, const test_support::ItLayout& layout, size_t index) {
  const auto u32 = [&file](size_t at) {
    return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (uint32_t{file[at + 3]} << 24);
  };
  const size_t table = 192 + layout.orders.size() + 4 * layout.instruments.size();
  return u32(u32(table + 4 * index) + 72);
}

// The card's bytes of instrument `instrument`'s sample in slot `slot`.
std::span<const uint8_t> CardSample(ModuleRun& run, unsigned instrument, unsigned slot) {
  Player& player = run.PlayerContext();
  const machine::AddressSpace& memory = player.platform.Memory();
  const SampleRecord record =
      ReadSample(memory, SampleRecordAddress(memory, player.song.instruments[instrument].Linear(), slot));
  return run.Machine().Card().Dram().subspan(record.cardStart, record.length);
}

// An IT file cut 1000 bytes into the data of its second sample (of 4000 frames) plays: the first
// is whole, the second's part that is there as it was and the lost part silent, plain or
// compressed (2.14, 2.15), 8- or 16-bit, unsigned too. Two instruments share the cut sample. Cut
// in the sample headers, or whole with a broken compressed block, a file stays refused.
TEST(ListeningLoad, ItFilesCutInsideTheirSampleDataPlay) {
  struct Case {
    const char* name;
    bool is16Bit, compressed, doubleDelta, isSigned;
  };
  constexpr Case kCases[] = {{"8-bit", false, false, false, true},
                             {"16-bit unsigned", true, false, false, false},
                             {"8-bit 2.14", false, true, false, true},
                             {"16-bit 2.15", true, true, true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test_support::ItLayout layout;
    layout.flags = 0x0D;  // instruments
    test_support::ItSampleSpec sample;
    sample.values = Sine(4000, 50);
    for (int32_t& v : sample.values) v = (c.is16Bit ? v : v / 256) | 1;  // never 0
    sample.is16Bit = c.is16Bit;
    sample.compressed = c.compressed;
    sample.doubleDelta = c.doubleDelta;
    sample.isSigned = c.isSigned;
    layout.samples = {sample, sample};
    test_support::ItInstrumentSpec first, second;
    second.sample = 2;
    layout.instruments = {first, second, second};
    const Bytes whole = test_support::BuildIt(layout);
    const uint32_t cutAt = ItSampleDataAt(whole, layout, 1) + 1000;
    const Bytes bytes(whole.begin(), whole.begin() + cutAt);
    Loaded loaded;
    ASSERT_EQ(loaded.Load(bytes, "cut.it", kListening), PlayerError::kOk);
    EXPECT_EQ(MissingSampleBytes(loaded.Notes()), whole.size() - cutAt);
    EXPECT_EQ(loaded.Notes().Of(1, 0).missingBytes, whole.size() - cutAt);
    EXPECT_TRUE(loaded.Notes().Of(1, 0).seen);
    EXPECT_FALSE(loaded.Notes().Of(2, 0).seen);  // it shares the sample of instrument 2
    const std::span<const uint8_t> intact = CardSample(*loaded.run, 0, 0);
    const std::span<const uint8_t> cut = CardSample(*loaded.run, 1, 0);
    ASSERT_EQ(cut.size(), intact.size());
    ASSERT_EQ(CardSample(*loaded.run, 2, 0).data(), cut.data());
    // What arrived is as the whole sample has it (the whole 1000 bytes of plain data, the first
    // part of a compressed block); the end is silence.
    const size_t arrived = c.compressed ? 100 : 1000;
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + arrived, intact.begin()));
    EXPECT_TRUE(std::all_of(cut.end() - 1000, cut.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(loaded.Load(bytes, "cut.it", {}), PlayerError::kCorruptedModule);

    const Bytes inHeaders(whole.begin(), whole.begin() + ItSampleDataAt(whole, layout, 0) - 200);
    EXPECT_EQ(loaded.Load(inHeaders, "short.it", kListening), PlayerError::kCorruptedModule);
    if (c.compressed && !c.is16Bit) {
      Bytes broken = whole;
      broken[ItSampleDataAt(whole, layout, 0) + 2] = 0xFF;  // a width of 0 at the stream's start
      broken[ItSampleDataAt(whole, layout, 0) + 3] = 0x01;
      EXPECT_EQ(loaded.Load(broken, "broken.it", kListening), PlayerError::kCorruptedModule);
    }
  }
}

// The XM song above as IT, with samples alone and with instruments (a ninth sharing sample 1, and
// half the samples compressed): fitted the same way, and each sounds at its pitch (C-5 at 8363 Hz
// plays 8363 points a second).
TEST(ListeningLoad, ItSongBiggerThanTheCardIsFitted) {
  for (const bool instruments : {false, true}) {
    SCOPED_TRACE(instruments ? "instruments" : "samples");
    test_support::ItLayout layout;
    layout.flags = instruments ? 0x0D : 0x09;
    for (unsigned i = 0; i < 8; ++i) {
      test_support::ItSampleSpec sample;
      sample.is16Bit = true;
      sample.compressed = instruments && i % 2 == 1;  // 2.14, and 2.15 for every other one
      sample.doubleDelta = sample.compressed && i % 4 == 3;
      sample.values = Sine(325000, 64);
      layout.samples.push_back(sample);
      test_support::ItInstrumentSpec instrument;
      instrument.sample = static_cast<uint8_t>(i + 1);
      layout.instruments.push_back(instrument);
      test_support::ItCellSpec cell;
      cell.row = 8 * i;
      cell.note = 60;
      cell.instrument = static_cast<uint8_t>(i + 1);
      layout.cells.push_back(cell);
    }
    if (instruments)
      layout.instruments.push_back(layout.instruments[0]);
    else
      layout.instruments.clear();
    const Bytes bytes = test_support::BuildIt(layout);
    Loaded plain;
    ASSERT_EQ(plain.Load(bytes, "big.it", {}), PlayerError::kOk);
    EXPECT_TRUE(AnySampleLeftOut(plain.Notes()));

    Loaded fitted;
    ASSERT_EQ(fitted.Load(bytes, "big.it", kListening), PlayerError::kOk);
    EXPECT_FALSE(AnySampleLeftOut(fitted.Notes()));
    for (unsigned i = 0; i < 8; ++i) {
      EXPECT_EQ(fitted.Notes().Of(i, 0).to8Bit, 1) << i;
      EXPECT_EQ(fitted.Notes().Of(i, 0).halvings, i < 4 ? 2 : 1) << i;
    }
    if (instruments) {
      EXPECT_EQ(fitted.Notes().RateHalvings(8, 0), 2);
    }
    ExpectEachInstrumentAtItsPitch(*fitted.run, 8, 8363.0 / 64);
  }
}

TEST(ListeningLoad, HalvingTheRateAveragesPairs) {
  std::vector<uint8_t> points = {10, 20, 0xF6, 0xEC, 1, 2, 3, 4, 99};  // signed: 10 20 -10 -20 ...
  EXPECT_EQ(HalveRate(points, 1, false), 4u);
  EXPECT_EQ(std::vector<uint8_t>(points.begin(), points.begin() + 4), (std::vector<uint8_t>{15, 0xF1, 2, 4}));
  std::vector<uint8_t> unsignedPoints = {0x80, 0x90, 0xA0, 0xB0};
  EXPECT_EQ(HalveRate(unsignedPoints, 2, true), 1u);
  EXPECT_EQ(unsignedPoints[0], 0x98);
}

}  // namespace
}  // namespace zorvan::player
