// An IT drum kit on the card: an instrument whose keys each play a sample of their own, more than
// four bits a key could name, plays every key's own sample at the kit's pitch.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "player/module_run.h"
#include "support/it_builder.h"
#include "support/scratch_folder.h"

namespace zorvan::player {
namespace {

constexpr unsigned kKitSamples = 24, kFirstNote = 48;

// Sample k: a looped sine of 24 + 2k frames a period, mapped to IT note kFirstNote + k at C-5,
// where it plays at 8363 Hz. Rows 0 and 16 play the keys `first` and `second`.
test_support::Bytes DrumKit(unsigned first, unsigned second) {
  test_support::ItLayout layout;
  layout.flags = 0x0D;  // stereo, instruments, linear slides
  test_support::ItInstrumentSpec kit;
  kit.sample = 0;  // keys outside the kit are empty
  for (unsigned k = 0; k < kKitSamples; ++k) {
    const unsigned period = 24 + 2 * k;
    test_support::ItSampleSpec sample;
    for (unsigned t = 0; t < 40 * period; ++t)
      sample.values.push_back(static_cast<int32_t>(100 * std::sin(2 * M_PI * t / period)));
    sample.loop = true;
    sample.loopEnd = 40 * period;
    layout.samples.push_back(sample);
    kit.noteTable.push_back({kFirstNote + k, {60, static_cast<uint8_t>(k + 1)}});
  }
  layout.instruments = {kit};
  layout.cells = {{.row = 0, .note = static_cast<int>(kFirstNote + first), .instrument = 1},
                  {.row = 16, .note = static_cast<int>(kFirstNote + second), .instrument = 1}};
  return test_support::BuildIt(layout);
}

// The pitch of the left side over [begin, end) seconds, from its zero crossings; 0 when silent.
double PitchHz(const std::vector<int16_t>& frames, double rateHz, double begin, double end) {
  unsigned crossings = 0;
  double level = 0;
  const size_t from = 2 * static_cast<size_t>(begin * rateHz), to = 2 * static_cast<size_t>(end * rateHz);
  for (size_t k = from + 2; k < to && k < frames.size(); k += 2) {
    level += std::abs(frames[k]);
    if ((frames[k - 2] < 0) != (frames[k] < 0)) ++crossings;
  }
  return level / ((end - begin) * rateHz) < 100 ? 0 : crossings / 2.0 / (end - begin);
}

TEST(ItDrumKit, EveryKeyPlaysItsOwnSample) {
  struct Case {
    unsigned first, second;  // kit keys
  };
  for (const Case c : {Case{0, 5}, Case{14, 15}, Case{16, 23}}) {
    test_support::ScratchFolder folder;
    const test_support::Bytes bytes = DrumKit(c.first, c.second);
    std::ofstream(folder / "kit.it", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ModuleRun run;
    ASSERT_EQ(run.Start((folder / "kit.it").string(), {}, 0, 1, {}), PlayerError::kOk);
    std::vector<int16_t> frames;
    double rateHz = 0;
    // 16 rows at speed 6 and 125 BPM: 1.92 s a note.
    for (int step = 0; step < 390; ++step) {
      run.Run(10 * machine::kNsPerMs);
      for (double rate; (rate = run.TakeFrames(frames)) != 0;) rateHz = rate;
    }
    for (const auto& [key, from] : {std::pair{c.first, 0.3}, std::pair{c.second, 2.2}}) {
      const double hz = 8363.0 / (24 + 2 * key);
      EXPECT_NEAR(PitchHz(frames, rateHz, from, from + 1.2), hz, hz * 0.02) << "key " << key;
    }
  }
}

}  // namespace
}  // namespace zorvan::player
