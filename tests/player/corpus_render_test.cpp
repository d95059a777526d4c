// Real modules through the whole player and the emulated card: every corpus file plays, sounds,
// keeps its voices inside card memory, and renders the same bytes every time.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/gf1/gf1_card.h"
#include "machine/gf1/mixer_avx2.h"
#include "machine/gf1/mixer_avx512.h"
#include "machine/gf1/voice.h"
#include "player/module_run.h"

namespace zorvan::player {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;

// A clone without the shared corpus next to it skips these and runs every other test.
bool CorpusPresent() { return std::filesystem::is_directory(ZORVAN_CORPUS_DIR); }
constexpr const char* kNoCorpus = "no module corpus at " ZORVAN_CORPUS_DIR " (set ZORVAN_CORPUS_DIR)";

std::vector<std::string> CorpusModules() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ZORVAN_CORPUS_DIR)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".mod" || extension == ".s3m" || extension == ".xm") {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Byte address in card memory of a voice address.
uint32_t VoiceByteAddress(const machine::gf1::Gf1Voice& voice, int32_t address) {
  const uint32_t sample = machine::gf1::SampleAddress(address);
  return (voice.control & machine::gf1::kVoice16Bit) ? machine::gf1::WordAddressToByte(sample) : sample;
}

struct Rendered {
  std::vector<int16_t> frames;
  bool voicesInsideCard = true;
};

Rendered Render(ModuleRun& run, double seconds) {
  Rendered result;
  machine::Gf1Card& card = run.Machine().Card();
  const auto steps = static_cast<int>(seconds * 1e9 / kStepNs);
  for (int step = 0; step < steps; ++step) {
    run.Run(kStepNs);
    while (run.TakeFrames(result.frames) != 0) {
    }
    for (int v = 0; v < machine::kGf1Voices; ++v) {
      const machine::gf1::Gf1Voice& voice = card.Voice(v);
      if (!voice.Running()) continue;
      if (VoiceByteAddress(voice, voice.position) >= card.InstalledDramBytes() ||
          VoiceByteAddress(voice, voice.end) > card.InstalledDramBytes()) {
        result.voicesInsideCard = false;
      }
    }
  }
  return result;
}

int Peak(const std::vector<int16_t>& frames) {
  int peak = 0;
  for (int16_t sample : frames) peak = std::max(peak, sample < 0 ? -sample : +sample);
  return peak;
}

// Behaviour-test modules whose few notes are meant to be barely or not at all audible (a channel
// that never names an instrument stays silent).
bool MayBeSilent(const std::string& file) { return file.find("/openmpt/test.") != std::string::npos; }

TEST(CorpusRender, EveryModuleSoundsInsideCardMemory) {
  if (!CorpusPresent()) {
    GTEST_SKIP() << kNoCorpus;
  }
  const std::vector<std::string> files = CorpusModules();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ModuleRun run;
    const PlayerError result = run.Start(file);
    if (result != PlayerError::kOk) {
      // Loading is the loader's to judge; what loads must play.
      GTEST_LOG_(INFO) << file << " does not load: " << PlayerErrorMessage(result);
      continue;
    }
    const Rendered rendered = Render(run, 30);
    EXPECT_GE(rendered.frames.size() / 2, 29 * run.Machine().Card().OutputRateHz());
    EXPECT_TRUE(rendered.voicesInsideCard);
    if (!MayBeSilent(file)) {
      EXPECT_GT(Peak(rendered.frames), 1000);
    }
    // A second machine starts the same way: its first seconds are the same bytes.
    ModuleRun again;
    ASSERT_EQ(again.Start(file), PlayerError::kOk);
    const Rendered start = Render(again, 3);
    ASSERT_LE(start.frames.size(), rendered.frames.size());
    EXPECT_TRUE(std::equal(start.frames.begin(), start.frames.end(), rendered.frames.begin()));
  }
}

// The IT effect tests beside the corpus: every one loads, plays and keeps its voices inside card
// memory.
TEST(CorpusRender, EveryItEffectTestPlaysInsideCardMemory) {
  const std::filesystem::path folder = std::filesystem::path(ZORVAN_CORPUS_DIR) / "../fxtests/it";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no IT effect tests at " << folder;
  unsigned played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".it") continue;
    SCOPED_TRACE(entry.path().string());
    ModuleRun run;
    ASSERT_EQ(run.Start(entry.path().string()), PlayerError::kOk);
    const Rendered rendered = Render(run, 4);
    EXPECT_GE(rendered.frames.size() / 2, 3 * run.Machine().Card().OutputRateHz());
    EXPECT_TRUE(rendered.voicesInsideCard);
    ++played;
  }
  EXPECT_GT(played, 0u);
}

TEST(CorpusRender, RenderingTwiceGivesTheSameBytes) {
  if (!CorpusPresent()) {
    GTEST_SKIP() << kNoCorpus;
  }
  for (const char* name :
       {"micromod/Strange.mod", "debian/gweled/autonom.s3m", "debian/dodgindiamond2/bgm1.xm"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(ZORVAN_CORPUS_DIR) + "/" + name;
    ModuleRun first;
    ModuleRun second;
    ASSERT_EQ(first.Start(file), PlayerError::kOk);
    ASSERT_EQ(second.Start(file), PlayerError::kOk);
    const Rendered a = Render(first, 10);
    const Rendered b = Render(second, 10);
    EXPECT_FALSE(a.frames.empty());
    EXPECT_TRUE(a.frames == b.frames);
  }
}

// The card's clipped samples leave its mix in one pass, without the 32-bit sum they are clipped
// from; on every corpus module's first 10 s (voices held at their level, many stretches of it)
// they are that sum clipped.
TEST(CorpusRender, ClippedSamplesAreTheWideSumClipped) {
  if (!CorpusPresent()) {
    GTEST_SKIP() << kNoCorpus;
  }
  for (const std::string& file : CorpusModules()) {
    ModuleRun clipped;
    ModuleRun wide;
    if (clipped.Start(file) != PlayerError::kOk) continue;
    ASSERT_EQ(wide.Start(file), PlayerError::kOk) << file;
    const std::vector<int16_t> frames = Render(clipped, 10).frames;
    std::vector<int32_t> levels;
    for (int step = 0; step < 1000; ++step) {
      wide.Run(kStepNs);
      while (wide.Machine().Card().TakeWideFrames(levels) != 0) {
      }
    }
    std::vector<int16_t> expected(levels.size());
    std::transform(levels.begin(), levels.end(), expected.begin(),
                   [](int32_t level) { return static_cast<int16_t>(std::clamp(level, -32768, 32767)); });
    EXPECT_TRUE(frames == expected) << file;
  }
}

// The card's vector mixers stand in for the plain loop only because they give the same bytes.
TEST(CorpusRender, VectorMixerGivesThePlainMixersBytes) {
  if (!CorpusPresent()) {
    GTEST_SKIP() << kNoCorpus;
  }
  if (!machine::gf1::Avx2Available()) GTEST_SKIP() << "this processor has no AVX2";
  for (const std::string& file : CorpusModules()) {
    SCOPED_TRACE(file);
    machine::MachineConfig scalar;
    scalar.gusMixer = machine::GusMixer::kScalar;
    ModuleRun plain(scalar);
    if (plain.Start(file) != PlayerError::kOk) continue;
    const auto frames = Render(plain, 10).frames;
    // The fastest loop, and AVX2 where that is AVX-512.
    std::vector<machine::GusMixer> vectors = {machine::GusMixer::kFastest};
    if (machine::gf1::Avx512Available()) vectors.push_back(machine::GusMixer::kAvx2);
    for (const machine::GusMixer mixer : vectors) {
      machine::MachineConfig config;
      config.gusMixer = mixer;
      ModuleRun vector(config);
      ASSERT_EQ(vector.Start(file), PlayerError::kOk);
      EXPECT_TRUE(frames == Render(vector, 10).frames);
    }
  }
}

}  // namespace
}  // namespace zorvan::player
