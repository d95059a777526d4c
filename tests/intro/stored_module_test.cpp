// The song the intro carries: the header facts the show waits on, what the loader makes of it,
// how it plays at the intro's volume, and that the generator gives the same bytes every run.

#include "intro/stored_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/sound_console.h"
#include "player/loader_fixture.h"
#include "player/module_run.h"

namespace zorvan::intro {
namespace {

using player::PlayerError;
using test_support::Bytes;

constexpr unsigned kOrders = 44;
constexpr uint8_t kOrderTable[kOrders] = {0, 0, 0, 1, 1, 3, 3, 3, 2, 4, 4, 4, 5, 6, 6, 6, 7, 8, 6, 6, 6, 7,
                                          8, 1, 1, 1, 0, 0, 0, 0, 0, 7, 8, 7, 8, 6, 6, 6, 7, 0, 0, 0, 0, 9};

Bytes StoredBytes() { return Bytes(StoredModule().begin(), StoredModule().end()); }

unsigned Word(const Bytes& bytes, size_t offset) { return bytes.at(offset) | bytes.at(offset + 1) << 8; }

TEST(StoredModule, HeaderCarriesTheFactsTheShowWaitsOn) {
  const Bytes bytes = StoredBytes();
  ASSERT_GT(bytes.size(), 336u);
  EXPECT_EQ(console::ModuleFileName, "vultrine.xm");
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
  EXPECT_EQ(bytes[37], 0x1A);
  struct Field {
    const char* name;
    size_t offset;
    unsigned value;
  };
  const Field fields[] = {{"version", 58, 0x0104},
                          {"header size", 60, 276},
                          {"header size high", 62, 0},
                          {"song length", 64, kOrders},
                          {"restart", 66, 0},
                          {"channels", 68, 8},
                          {"patterns", 70, 10},
                          {"instruments", 72, 21},
                          {"flags", 74, 0},
                          {"tempo", 76, 3},
                          {"BPM", 78, 146}};
  for (const Field& field : fields) EXPECT_EQ(Word(bytes, field.offset), field.value) << field.name;
  EXPECT_TRUE(std::equal(std::begin(kOrderTable), std::end(kOrderTable), bytes.begin() + 80));
}

using StoredModuleLoad = player::LoaderFixture;

TEST_F(StoredModuleLoad, LoadsWithSixteenSoundingInstrumentsOnEveryChannel) {
  ASSERT_EQ(Load(StoredBytes()), PlayerError::kOk);
  EXPECT_EQ(song().format, player::ModuleFormat::kXm);
  EXPECT_EQ(song().channelCount, 8);
  EXPECT_EQ(song().songLength, kOrders);
  EXPECT_EQ(song().patternCount, 10);
  EXPECT_EQ(song().instrumentCount, 21);
  EXPECT_EQ(song().linearFrequencies, 0);
  EXPECT_EQ(song().initialSpeed, 3);
  EXPECT_EQ(song().initialTempo, 146);

  unsigned sounding = 0;
  std::set<std::pair<uint8_t, bool>> kinds;  // (16-bit, looping)
  for (unsigned i = 0; i < 21; ++i) {
    const unsigned samples = Instrument(i).sampleCount;
    ASSERT_LE(samples, 1u) << "instrument " << i;
    if (samples == 0) continue;
    ++sounding;
    const player::SampleRecord sample = Sample(i);
    EXPECT_EQ(sample.is16Bit == 2, false) << "instrument " << i << " lost its 16 bits";
    kinds.insert({sample.is16Bit == 1, sample.loopMode != 0});
  }
  EXPECT_EQ(sounding, 16u);
  EXPECT_EQ(kinds.size(), 4u) << "8- and 16-bit samples, looping and one-shot";

  // Every channel plays, and so does every sounding instrument.
  std::set<unsigned> channels, instruments;
  for (unsigned p = 0; p < song().patternCount; ++p)
    for (unsigned row = 0; row <= song().patternLastRow[p]; ++row) {
      const auto cells = Row(p, row);
      for (unsigned c = 0; c < song().channelCount; ++c) {
        if (cells[c].note < 0xFE) channels.insert(c);
        if (cells[c].instrument != player::kNoInstrument) instruments.insert(cells[c].instrument);
      }
    }
  EXPECT_EQ(channels.size(), 8u);
  EXPECT_EQ(instruments.size(), 16u);
}

double RmsDb(const std::vector<int16_t>& frames, size_t from, size_t to) {
  double sum = 0;
  for (size_t k = from; k < to; ++k) sum += static_cast<double>(frames[k]) * frames[k];
  return 10 * std::log10(sum / static_cast<double>(to - from) / (32768.0 * 32768.0));
}

TEST_F(StoredModuleLoad, PlaysTheWholeOrderListBelowFullScaleAtTheIntrosVolume) {
  const std::string file = (folder / Write(StoredBytes(), "vultrine.xm")).string();
  player::ModuleRun run;
  ASSERT_EQ(run.Start(file), PlayerError::kOk);  // volume 255 (by channel count), as the intro plays
  std::vector<int16_t> frames;
  std::vector<size_t> orderStart(kOrders + 1, 0);  // first frame index of each order
  unsigned order = 0;
  constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
  for (int step = 0; step < 16'000 && order < kOrders; ++step) {
    run.Run(kStepNs);
    while (run.TakeFrames(frames) != 0) {
    }
    // Order 43 ends by breaking back to order 0.
    const unsigned playing = run.Order() == 0 && order == kOrders - 1 ? kOrders : run.Order();
    while (order < playing) orderStart[++order] = frames.size();
  }
  ASSERT_EQ(order, kOrders) << "the song did not come round";

  int peak = 0;
  for (int16_t value : frames) peak = std::max(peak, std::abs(int{value}));
  EXPECT_LT(peak, 32767) << "the mix clips";
  EXPECT_GT(peak, 32767 / 2) << "the mix is too quiet";
  // The introduction is sparse; the theme enters with the drums at order 3.
  const double introduction = RmsDb(frames, 0, orderStart[3]);
  const double theme = RmsDb(frames, orderStart[3], orderStart[5]);
  EXPECT_GT(theme - introduction, 3.0) << introduction << " dB against " << theme << " dB";
  EXPECT_GT(introduction, -30.0);
}

TEST(StoredModule, GeneratorWritesTheSameBytesAgain) {
  const std::string out =
      (std::filesystem::temp_directory_path() / ("zorvan-stored-" + std::to_string(::getpid()) + ".xm"))
          .string();
  const std::string command = std::string("\"") + ZORVAN_STORED_MODULE_GENERATOR + "\" --xm \"" + out + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream file(out, std::ios::binary);
  const Bytes again((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  EXPECT_TRUE(again == StoredBytes()) << again.size() << " bytes against " << StoredModule().size();
}

}  // namespace
}  // namespace zorvan::intro
