#include "player/loader/load_module.h"

#include <algorithm>

#include "player/loader/module_file.h"
#include "player/loader_fixture.h"
#include "player/module_run.h"

namespace zorvan::player {
namespace {

using test_support::Bytes;
using LoadModuleTest = LoaderFixture;

test_support::XmLayout XmWithOneSample(size_t sampleBytes) {
  test_support::XmLayout layout;
  test_support::XmInstrument instrument;
  test_support::XmSample sample;
  for (size_t k = 0; k < sampleBytes; ++k) sample.values.push_back(static_cast<int8_t>(k));
  instrument.samples.push_back(sample);
  layout.instruments.push_back(instrument);
  return layout;
}

TEST_F(LoadModuleTest, ResultCodesOfTheFront) {
  const Bytes xm = test_support::BuildXm(XmWithOneSample(3000));
  test_support::XmLayout old = XmWithOneSample(10);
  old.version = 0x0103;
  struct Case {
    const char* name;
    Bytes bytes;
    PlayerError result;
  };
  const Case cases[] = {
      {"empty file", {}, PlayerError::kUnknownFormat},
      {"2 KB of zeros", Bytes(2048, 0), PlayerError::kUnknownFormat},
      {"XM cut inside its sample data", Bytes(xm.begin(), xm.end() - 1000), PlayerError::kCorruptedModule},
      {"complete XM shorter than the 1084-byte header", test_support::BuildXm(XmWithOneSample(10)),
       PlayerError::kOk},
      {"XM version 0103h", test_support::BuildXm(old), PlayerError::kUnknownVersion},
      {"complete XM", xm, PlayerError::kOk},
  };
  const uint16_t freeBefore = machine.DosMem().LargestFree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes), c.result);
    EXPECT_EQ(machine.Files().OpenCount(), 0);
    // Only a loaded or corrupted song keeps its stores.
    const bool held = c.result == PlayerError::kOk || c.result == PlayerError::kCorruptedModule;
    EXPECT_EQ(machine.DosMem().LargestFree() < freeBefore, held);
    ReleaseSongStores(*player);
    EXPECT_EQ(machine.DosMem().LargestFree(), freeBefore);
  }
}

TEST_F(LoadModuleTest, EachFormatIsNamedWithItsVariant) {
  test_support::ModLayout flt8;
  flt8.signature = "FLT8";
  flt8.channels = 8;
  flt8.pairedPatterns = true;
  flt8.samples.resize(1);
  flt8.samples[0].lengthWords = 600;
  test_support::S3mLayout s3m;
  s3m.instruments = {test_support::S3mInstrument{}};
  s3m.instruments[0].data.assign(1200, 0x80);
  test_support::Layout669 extended;
  extended.extended = true;
  extended.samples.resize(1);
  extended.samples[0].data.assign(800, 0x80);
  const struct {
    Bytes bytes;
    ModuleFormat format;
    const char* name;
    const char* variant;
  } cases[] = {
      {test_support::BuildMod(flt8), ModuleFormat::kMod, "MOD", "FLT8"},
      {test_support::BuildS3m(s3m), ModuleFormat::kS3m, "S3M", "Scream Tracker 3.20"},
      {test_support::BuildXm(XmWithOneSample(10)), ModuleFormat::kXm, "XM", "builder 1.04"},
      {test_support::BuildStm({}), ModuleFormat::kStm, "STM", "!Scream! 2.21"},
      {test_support::BuildMtm({}), ModuleFormat::kMtm, "MTM", "1.0"},
      {test_support::Build669(extended), ModuleFormat::k669, "669", "extended"},
      {test_support::BuildPtm({}), ModuleFormat::kPtm, "PTM", "2.03"},
      {test_support::BuildUlt({}), ModuleFormat::kUlt, "ULT", "1.6"},
      {test_support::BuildOkt({}), ModuleFormat::kOkt, "OKT", "4 channels"},
      {test_support::BuildFar({}), ModuleFormat::kFar, "FAR", "1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(c.bytes), PlayerError::kOk);
    EXPECT_EQ(song().format, c.format);
    EXPECT_EQ(FormatName(song().format), c.name);
    EXPECT_STREQ(song().variant.data(), c.variant);
    ReleaseSongStores(*player);
  }
}

TEST_F(LoadModuleTest, MissingFileGivesOneAndTouchesNothing) {
  const uint16_t freeBefore = machine.DosMem().LargestFree();
  std::filesystem::create_directory(folder / "songs");
  EXPECT_EQ(LoadModule(*player, "missing.xm", 0, 1), PlayerError::kFileNotFound);
  EXPECT_EQ(LoadModule(*player, "songs", 0, 1), PlayerError::kFileNotFound);
  EXPECT_EQ(machine.Files().OpenCount(), 0);
  EXPECT_EQ(machine.DosMem().LargestFree(), freeBefore);
}

TEST_F(LoadModuleTest, HostPathsReachTheirOwnFileOnly) {
  const Bytes xm = test_support::BuildXm(XmWithOneSample(2000));
  const Bytes other(2048, 0);
  std::filesystem::create_directory(folder / "a");
  Write(xm, "a/song.xm");
  // Past 255 characters, where the loader's own name limit would cut the path, lies another file.
  const std::string longName(200, 'n');
  const std::string longPath = (folder / "a" / longName).string();
  ASSERT_GT(longPath.size(), kFileNameLimit);
  ASSERT_LT((folder / "a").string().size() + 1, kFileNameLimit);
  Write(xm, "a/" + longName);
  std::ofstream(longPath.substr(0, kFileNameLimit)) << "not a module";
  // A backslash would be a separator to DOS: "a\song.xm" must not load a/song.xm.
  Write(other, "a\\song.xm");
  struct Case {
    std::string path;
    PlayerError result;
  };
  const Case cases[] = {
      {(folder / "a" / "song.xm").string(), PlayerError::kOk},
      {(folder / "a" / ".." / "a" / "song.xm").string(), PlayerError::kOk},
      {longPath, PlayerError::kOk},
      {(folder / "a" / "missing.xm").string(), PlayerError::kFileNotFound},
      {(folder / "a").string(), PlayerError::kFileNotFound},
      {(folder / "a" / ".").string(), PlayerError::kFileNotFound},
      {(folder / "a\\song.xm").string(), PlayerError::kFileNotFound},
      {(folder / "a" / "song.xm").string() + std::string(1, '\0') + "x", PlayerError::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadHostModule(machine, *player, c.path, 1), c.result);
    EXPECT_EQ(machine.Files().OpenCount(), 0);
    ReleaseSongStores(*player);
  }
}

TEST_F(LoadModuleTest, ModuleAtAnOffsetLoadsLikeTheSameBytesAlone) {
  const Bytes xm = test_support::BuildXm(XmWithOneSample(5000));
  ASSERT_EQ(Load(xm), PlayerError::kOk);
  const Song alone = song();
  const SampleRecord aloneSample = Sample(0);
  const std::vector<uint8_t> aloneCard = CardBytes(aloneSample.cardStart, 5000);
  ReleaseSongStores(*player);

  // 10,000 bytes of something else, the module, then 777 bytes of trailing data.
  Bytes larger(10'000 + xm.size() + 777, 0xAA);
  std::fill_n(larger.begin(), 10'000, 0x55);
  std::copy(xm.begin(), xm.end(), larger.begin() + 10'000);
  ASSERT_EQ(LoadModule(*player, Write(larger, "larger"), 10'000, 1), PlayerError::kOk);
  EXPECT_EQ(song().patternBytes, alone.patternBytes);
  EXPECT_EQ(song().instrumentBytes, alone.instrumentBytes);
  EXPECT_EQ(song().BankUsage, alone.BankUsage);
  EXPECT_EQ(Sample(0).length, aloneSample.length);
  EXPECT_EQ(CardBytes(Sample(0).cardStart, 5000), aloneCard);
}

TEST_F(LoadModuleTest, DmaIsUsedOnlyWithAChannel) {
  const Bytes xm = test_support::BuildXm(XmWithOneSample(2000));
  SetGusDma(*player, 0);
  EXPECT_EQ(Load(xm, 1), PlayerError::kOk);
  EXPECT_EQ(player->gus.UseDma, 0);
  EXPECT_EQ(CardBytes(Sample(0).cardStart + 1000, 2), (std::vector<uint8_t>{0xE8, 0xE9}));
  ReleaseSongStores(*player);
  SetGusDma(*player, machine.Config().gusDma);
  EXPECT_EQ(Load(xm, 1), PlayerError::kOk);
  EXPECT_EQ(player->gus.UseDma, 1);
  EXPECT_EQ(CardBytes(Sample(0).cardStart + 1000, 2), (std::vector<uint8_t>{0xE8, 0xE9}));
}

TEST_F(LoadModuleTest, ShortReadMarksTheLoadAndKeepsWhatWasDelivered) {
  Bytes bytes(100);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k);
  ASSERT_TRUE(OpenModuleFile(*player, Write(bytes)));
  SeekModule(*player, 90);
  EXPECT_EQ(ReadModule(*player, kScratch, 50), 10);
  EXPECT_EQ(player->loader.result, PlayerError::kFileReadError);
  EXPECT_EQ(memory().Read8(kScratchLinear + 9), 99);
  CloseModuleFile(*player);
  EXPECT_EQ(machine.Files().OpenCount(), 0);
}

TEST_F(LoadModuleTest, StoreShrunkTo33BytesKeepsThreeParagraphs) {
  const uint16_t all = machine.DosMem().LargestFree();
  const StoreBlock store = BeginStore(*player);
  ASSERT_NE(store.segment, 0);
  EXPECT_EQ(store.limit, kScratchLinear);
  EXPECT_EQ(machine.DosMem().LargestFree(), 0);
  ShrinkStore(*player, store.segment, 33);
  EXPECT_EQ(machine.DosMem().LargestFree(), all - 3 - 1);  // less its control block
  uint16_t segment = store.segment;
  ReleaseStore(*player, segment);
  EXPECT_EQ(segment, 0);
  EXPECT_EQ(machine.DosMem().LargestFree(), all);

  // With everything taken, a store cannot begin.
  const auto taken = machine.DosMem().Allocate(all, 0);
  ASSERT_TRUE(taken.ok);
  player->loader.result = PlayerError::kFileReadError;  // an earlier short read does not hide it
  EXPECT_EQ(BeginStore(*player).segment, 0);
  EXPECT_EQ(player->loader.result, PlayerError::kOutOfMemory);
}

// A one-channel XM of one four-row pattern and a 32-byte sample, and an S3M of the same kind:
// both well under the 1084 bytes the front reads first.
test_support::XmLayout SmallXm() {
  test_support::XmLayout layout = XmWithOneSample(32);
  layout.channels = 1;
  layout.patterns[0].rows = 4;
  test_support::XmCell note;
  note.fields = 0x03;  // note and instrument
  note.note = 49;
  note.instrument = 1;
  layout.patterns[0].cells = {note};
  return layout;
}

test_support::S3mLayout SmallS3m() {
  test_support::S3mLayout layout;
  test_support::S3mInstrument instrument;
  for (uint8_t k = 0; k < 32; ++k) instrument.data.push_back(static_cast<uint8_t>(0x80 + k));
  layout.instruments = {instrument};
  return layout;
}

TEST_F(LoadModuleTest, SmallModulesLoadAndCutOnesAreCorrupted) {
  const Bytes xm = test_support::BuildXm(SmallXm());
  const Bytes s3m = test_support::BuildS3m(SmallS3m());
  ASSERT_LT(xm.size(), 1084u);
  ASSERT_LT(s3m.size(), 1084u);
  ASSERT_EQ(Load(xm), PlayerError::kOk);
  EXPECT_EQ(Row(0, 0)[0].note, 0x40);
  EXPECT_EQ(CardBytes(Sample(0).cardStart + 30, 2), (std::vector<uint8_t>{30, 31}));
  ReleaseSongStores(*player);
  ASSERT_EQ(Load(s3m), PlayerError::kOk);
  EXPECT_EQ(CardBytes(Sample(0).cardStart + 30, 2), (std::vector<uint8_t>{30, 31}));
  ReleaseSongStores(*player);

  // Cut anywhere after its signature, a module is corrupted, never of an unknown format: the
  // limit checks that follow a short read see bytes that never arrived.
  struct Case {
    const char* name;
    Bytes bytes;
    size_t signatureEnd;
  };
  const Case cases[] = {{"XM", xm, 16}, {"S3M", s3m, 48}};
  for (const Case& c : cases) {
    for (size_t cut = c.signatureEnd; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << c.name << " cut at " << cut);
      ASSERT_EQ(Load(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut))),
                PlayerError::kCorruptedModule);
      ReleaseSongStores(*player);
    }
  }
  // A MOD needs its whole header.
  test_support::ModLayout mod;
  const Bytes modBytes = test_support::BuildMod(mod);
  EXPECT_EQ(Load(Bytes(modBytes.begin(), modBytes.begin() + 1083)), PlayerError::kUnknownFormat);
}

}  // namespace
}  // namespace zorvan::player
