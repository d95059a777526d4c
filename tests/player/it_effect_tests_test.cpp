// The IT effect tests the player follows: each plays the player under test on the left and the
// tracker's own recording on the right, so a player that follows the tracker is as loud on both
// sides (or, for the tests meant to stay silent, silent on both).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "player/module_run.h"

namespace zorvan::player {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;

// Of the 50 ms windows where either side is above -45 dBFS, the share whose two sides are within
// 3 dB of each other; -1 when no window is.
double BalancedShare(const std::vector<int16_t>& frames, double rateHz) {
  const size_t window = static_cast<size_t>(rateHz * 0.05);
  unsigned active = 0, balanced = 0;
  for (size_t start = 0; (start + window) * 2 <= frames.size(); start += window) {
    double left = 0, right = 0;
    for (size_t k = start; k < start + window; ++k) {
      left += static_cast<double>(frames[2 * k]) * frames[2 * k];
      right += static_cast<double>(frames[2 * k + 1]) * frames[2 * k + 1];
    }
    const auto db = [window](double sum) {
      return 10 * std::log10(sum / window / (32768.0 * 32768.0) + 1e-18);
    };
    if (std::max(db(left), db(right)) <= -45) continue;
    ++active;
    if (std::abs(db(left) - db(right)) < 3) ++balanced;
  }
  return active == 0 ? -1 : double(balanced) / active;
}

struct EffectTest {
  const char* name;
  bool silent;  // meant to stay silent
};

// The tests this player passes; each one that passes later joins them. Each is loaded as
// zorvan-play loads it, fitted to the card (DoubleSlideCompatGxx's 1.1 MB recording plays at half
// its rate).
const EffectTest kFollowed[] = {
    {"Autovibrato-Reset", false},
    {"Bidi-Loops", false},
    {"DNA-NoInstr", false},
    {"DoubleSlideCompatGxx", false},
    {"EnvLoops", false},
    {"EnvOffLength", false},
    {"InitialNoteMemory", false},
    {"InitialNoteMemoryInstrMode", false},
    {"InstrAfterMultisamplePorta", false},
    {"InstrumentNumberChange", false},
    {"JxxTicks", false},
    {"NoSlide", false},
    {"NoteFade-SmpMode", false},
    {"Off-Porta", false},
    {"Off-Porta-CompatGxx", false},
    {"PanResetInstr", true},
    {"PatternDelays", false},
    {"PatternDelaysRetrig", false},
    {"PortaCutCompat", false},
    {"PortaInsNum", false},
    {"PortaInsNumCompat", false},
    {"PortaJustStoppedNote", false},
    {"PortaReset", false},
    {"PortaResetAfterRetrigger", true},
    {"PortaSample", false},
    {"PortaSampleCompat", false},
    {"RandomPan", false},
    {"SampleNumberChange", false},
    {"SampleSustainAfterPortaCompatGxx", false},
    {"SampleSustainAfterPortaInstrMode", false},
    {"SlideDelay", false},
    {"SwapNNA", false},
    {"VibratoDouble", false},
    {"VibratoSweep0", true},
    {"cut-carry", false},
    {"dct_smp_note_test", false},
    {"emptyslot", false},
    {"flt-env-carry", false},
    {"gxsmp2", false},
    {"gxxtest", false},
    {"porta-offset", false},
    {"retrig", false},
    {"retrig-short", false},
    {"surround-pan", false},
    {"swaptest", false},
    {"swing3", false},
    {"swing4", false},
    {"swing5", false},
    {"vibrato", false},
    {"vibrato-oldfx", false},
    {"vol-env-carry", false},
};

class ItEffectTests : public ::testing::TestWithParam<EffectTest> {};

TEST_P(ItEffectTests, BothSidesAlike) {
  const std::filesystem::path file =
      std::filesystem::path(ZORVAN_CORPUS_DIR) / "../fxtests/it" / (std::string(GetParam().name) + ".it");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file;
  ModuleRun run;
  PlaybackSettings settings;
  settings.panSeparation = 127;
  settings.rules = RuleSet::kTracker;
  ASSERT_EQ(run.Start(file.string(), settings, 0, 1, LoadChoices{.fitToCard = true}), PlayerError::kOk);
  std::vector<int16_t> frames;
  double rate = 0;
  const double seconds = std::min(run.Scan().passSeconds, 20.0);
  for (int step = 0; step < seconds * 1e9 / kStepNs; ++step) {
    run.Run(kStepNs);
    while (const double got = run.TakeFrames(frames)) rate = got;
  }
  const double share = BalancedShare(frames, rate);
  if (GetParam().silent) {
    EXPECT_EQ(share, -1);
  } else {
    EXPECT_GE(share, 0.9);
  }
}

INSTANTIATE_TEST_SUITE_P(Followed, ItEffectTests, ::testing::ValuesIn(kFollowed), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace zorvan::player
