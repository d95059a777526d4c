#include "sound/gain_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "machine/gf1/gf1_card.h"
#include "player/module_run.h"
#include "sound/fir_resampler.h"
#include "sound/stereo_resampler.h"
#include "support/gf1_ports.h"

namespace zorvan::frontend {
namespace {

using machine::Machine;
using machine::testing::Gf1Ports;

const double kHalfDb = -20 * std::log10(2.0);

// Four voices looping one sine cycle at different pitches, all in the centre: their sum goes past
// 16 bits, half of it never does.
void StartLoudVoices(Machine& machine, uint8_t activeVoices) {
  Gf1Ports ports(machine);
  ports.PowerUp(activeVoices);
  for (int i = 0; i <= 32; ++i) {
    const double s = std::sin(2 * std::numbers::pi * (i % 32) / 32);
    ports.PokeDram(i, static_cast<uint8_t>(static_cast<int8_t>(std::lround(60 * s))));
  }
  for (uint8_t voice = 0; voice < 4; ++voice) {
    ports.StartVoice(voice, {.start = 0,
                             .loop = 0,
                             .end = 32,
                             .frequency = uint16_t(700 + 211 * voice),
                             .volume = 0xFF00,
                             .pan = 7});
  }
}

struct Recorder final : AudioSink {
  std::vector<int16_t> frames;
  std::vector<double> rates;
  void Write(std::span<const int16_t> written, double rateHz) override {
    frames.insert(frames.end(), written.begin(), written.end());
    if (!written.empty()) rates.push_back(rateHz);
  }
};

constexpr int kSteps = 20;
constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;

// What the card sums before its DAC clips, over the same steps the stage drains.
std::vector<int32_t> WideSum(uint8_t activeVoices) {
  Machine machine;
  StartLoudVoices(machine, activeVoices);
  std::vector<int32_t> wide;
  for (int i = 0; i < kSteps; ++i) {
    machine.Advance(kStepNs);
    while (machine.Card().TakeWideFrames(wide) != 0) {
    }
  }
  return wide;
}

Recorder RunStage(const GainStage::Settings& settings, uint8_t activeVoices, double outputHz,
                  uint64_t* clipped = nullptr) {
  Machine machine;
  StartLoudVoices(machine, activeVoices);
  GainStage stage(settings, outputHz);
  Recorder sink;
  for (int i = 0; i < kSteps; ++i) {
    machine.Advance(kStepNs);
    stage.Drain(machine.Card(), sink);
  }
  stage.Finish(sink);
  if (clipped != nullptr) *clipped = stage.ClippedSamples();
  return sink;
}

// With the card clipping, the sink gets the card's own frames at the card's rate, exactly as a
// drain of the card gives them.
TEST(GainStage, CardClipHandsOnTheCardsOwnFrames) {
  Machine machine;
  StartLoudVoices(machine, 14);
  Recorder direct;
  std::vector<int16_t> scratch;
  AudioSink* const sinks[] = {&direct};
  for (int i = 0; i < kSteps; ++i) {
    machine.Advance(kStepNs);
    DrainCard(machine.Card(), scratch, sinks);
  }
  const Recorder staged = RunStage({.gainDb = kHalfDb, .cardClip = true}, 14, 48000);
  EXPECT_EQ(staged.frames, direct.frames);
  EXPECT_EQ(staged.rates, direct.rates);
  EXPECT_TRUE(std::count(direct.frames.begin(), direct.frames.end(), int16_t{32767}) > 0);
}

// At the card's own rate each wide sample is scaled and rounded once; what still passes 16 bits
// is clipped and counted.
TEST(GainStage, ScalesTheWideSumAndRoundsItOnce) {
  const std::vector<int32_t> wide = WideSum(14);
  ASSERT_GT(*std::max_element(wide.begin(), wide.end()), 32767);
  for (const double gainDb : {kHalfDb, 0.0, 6.0, 40.0}) {  // 40 dB: products far past 16 bits
    uint64_t clipped = 0;
    const Recorder sink = RunStage({.gainDb = gainDb}, 14, 44100, &clipped);
    ASSERT_EQ(sink.frames.size(), wide.size()) << gainDb << " dB";
    const double factor = std::pow(10.0, gainDb / 20);
    uint64_t expectedClips = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
      const double value = std::nearbyint(wide[i] * factor);
      expectedClips += value > 32767 || value < -32768;
      ASSERT_EQ(sink.frames[i], std::clamp(value, -32768.0, 32767.0)) << gainDb << " dB, sample " << i;
    }
    EXPECT_EQ(clipped, expectedClips) << gainDb << " dB";
    EXPECT_EQ(clipped == 0, gainDb < 0) << gainDb << " dB";
    EXPECT_EQ(sink.rates.front(), 44100);
  }
}

// Resampled to the sink's rate, by the filter made for the ratio (44100 Hz) or by libsoxr
// (48000 Hz), the scaled sum keeps its level, does not clip, and repeats byte for byte.
TEST(GainStage, ResampledSumKeepsItsLevelAndRepeats) {
  const std::vector<int32_t> wide = WideSum(32);
  for (const double outputHz : {44100.0, 48000.0}) {
    uint64_t clipped = 1;
    const Recorder once = RunStage({.gainDb = kHalfDb}, 32, outputHz, &clipped);
    const Recorder again = RunStage({.gainDb = kHalfDb}, 32, outputHz);
    EXPECT_EQ(once.frames, again.frames) << outputHz;
    EXPECT_EQ(clipped, 0u) << outputHz;
    EXPECT_NEAR(double(once.frames.size()) / double(wide.size()), outputHz / (617400.0 / 32), 0.01)
        << outputHz;
    const auto rms = [](const auto& samples) {
      double sum = 0;
      for (const auto v : samples) sum += double(v) * v;
      return std::sqrt(sum / double(samples.size()));
    };
    EXPECT_NEAR(rms(once.frames) / rms(wide), 0.5, 0.01) << outputHz;
    EXPECT_TRUE(std::all_of(once.rates.begin(), once.rates.end(), [&](double r) { return r == outputHz; }));
  }
}

// The card's whole sum, taken as 32-bit levels, times the gain in doubles: at the sink's rate
// rounded once, else to floats through the resampler that takes the card's rate, opened afresh
// (the one before finished) when that rate changes. The plain chain the stage's single pass over
// the card's mix stands for; every resampler's output is the same however its input is cut.
class PlainChain {
 public:
  PlainChain(double gainDb, double outputHz) : factor_(std::pow(10.0, gainDb / 20)), outputHz_(outputHz) {}

  void Take(std::span<const int32_t> wide, double rateHz) {
    if (rateHz != rateHz_) Finish();
    rateHz_ = rateHz;
    if (SameRate(rateHz, outputHz_)) {
      for (const int32_t level : wide) {
        out_.push_back(static_cast<int16_t>(std::clamp(std::nearbyint(level * factor_), -32768.0, 32767.0)));
      }
      return;
    }
    std::vector<float> scaled(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) scaled[i] = static_cast<float>(wide[i] * (factor_ / 32768));
    if (!fir_.IsOpen() && !soxr_.IsOpen() && !fir_.Open(rateHz, outputHz_)) {
      soxr_.Open(rateHz, outputHz_, StereoResampler::Input::kFloat);
    }
    if (fir_.IsOpen()) fir_.Process(scaled, out_);
    if (soxr_.IsOpen()) soxr_.Process(scaled, out_);
  }
  const std::vector<int16_t>& Finish() {
    fir_.Finish(out_);
    if (soxr_.IsOpen()) soxr_.Finish(out_);
    return out_;
  }

 private:
  double factor_;
  double outputHz_;
  double rateHz_ = 0;
  FirResampler fir_;
  StereoResampler soxr_;
  std::vector<int16_t> out_;
};

std::vector<int16_t> PlainChainOf(uint8_t activeVoices, double gainDb, double outputHz) {
  PlainChain chain(gainDb, outputHz);
  chain.Take(WideSum(activeVoices), 617400.0 / activeVoices);
  return chain.Finish();
}

// Whichever resampler the card's rate needs, the stage's samples are the plain chain's, byte for
// byte, clipping included.
TEST(GainStage, EveryPathGivesThePlainChainsBytes) {
  const struct {
    uint8_t voices;
    double outputHz;
    const char* path;
  } cases[] = {
      {32, 44100, "the filter made for 32 voices"},
      {16, 44100, "the filter made for 16 voices"},
      {32, 48000, "libsoxr"},
      {14, 48000, "libsoxr from 44100 Hz"},
  };
  for (const auto& c : cases) {
    for (const double gainDb : {kHalfDb, 6.0}) {
      const std::vector<int16_t> plain = PlainChainOf(c.voices, gainDb, c.outputHz);
      ASSERT_GT(plain.size(), 1000u) << c.path;
      EXPECT_EQ(RunStage({.gainDb = gainDb}, c.voices, c.outputHz).frames, plain)
          << c.path << ", " << gainDb << " dB";
    }
  }
}

// Real songs bring what the built voices do not: voices that stop and hold their level, a window
// of many stretches, the card's rate set by the song. On the first 5 s of every corpus module,
// 6 dB up so that some clip, the stage's samples are the plain chain's at 44100 Hz (the card's
// own rate or the filter made for it) and at 48000 Hz (libsoxr).
TEST(GainStage, CorpusSongsGiveThePlainChainsBytes) {
  if (!std::filesystem::is_directory(ZORVAN_CORPUS_DIR))
    GTEST_SKIP() << "no module corpus at " ZORVAN_CORPUS_DIR;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ZORVAN_CORPUS_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".mod" || extension == ".s3m" || extension == ".xm")
      files.push_back(entry.path().string());
  }
  ASSERT_GT(files.size(), 10u);
  constexpr double kGainDb = 6;
  for (const std::string& file : files) {
    for (const double outputHz : {44100.0, 48000.0}) {
      player::ModuleRun staged;
      player::ModuleRun plain;
      if (staged.Start(file) != player::PlayerError::kOk) continue;
      ASSERT_EQ(plain.Start(file), player::PlayerError::kOk) << file;
      GainStage stage({.gainDb = kGainDb}, outputHz);
      Recorder sink;
      PlainChain chain(kGainDb, outputHz);
      std::vector<int32_t> wide;
      for (int step = 0; step < 500; ++step) {
        staged.Run(kStepNs);
        stage.Drain(staged.Machine().Card(), sink);
        plain.Run(kStepNs);
        for (double rateHz; (rateHz = plain.Machine().Card().TakeWideFrames(wide)) != 0; wide.clear()) {
          chain.Take(wide, rateHz);
        }
      }
      stage.Finish(sink);
      ASSERT_TRUE(sink.frames == chain.Finish()) << file << " at " << outputHz << " Hz";
    }
  }
}

// Past 16 bits the resampled sum clips, and the stage counts each clipped sample.
TEST(GainStage, CountsWhatTheResamplerClips) {
  uint64_t clipped = 0;
  const Recorder sink = RunStage({.gainDb = 6}, 32, 44100, &clipped);
  const auto atExtremes = std::count_if(sink.frames.begin(), sink.frames.end(),
                                        [](int16_t v) { return v == 32767 || v == -32768; });
  EXPECT_GT(atExtremes, 100);
  EXPECT_EQ(clipped, static_cast<uint64_t>(atExtremes));
}

}  // namespace
}  // namespace zorvan::frontend
