#include "sound/gain_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/gf1/gf1_card.h"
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

// The card's whole sum, taken as 32-bit levels, times the gain to floats, through the resampler
// that takes the card's rate: the plain chain the stage's single pass over the card's mix stands
// for. Every resampler's output is the same however its input is cut.
std::vector<int16_t> PlainChain(uint8_t activeVoices, double gainDb, double outputHz) {
  const std::vector<int32_t> wide = WideSum(activeVoices);
  const double toFloat = std::pow(10.0, gainDb / 20) / 32768;
  std::vector<float> scaled(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) scaled[i] = static_cast<float>(wide[i] * toFloat);
  std::vector<int16_t> out;
  const double cardHz = 617400.0 / activeVoices;
  FirResampler fir;
  StereoResampler soxr;
  if (fir.Open(cardHz, outputHz)) {
    fir.Process(scaled, out);
    fir.Finish(out);
  } else if (soxr.Open(cardHz, outputHz, StereoResampler::Input::kFloat)) {
    soxr.Process(scaled, out);
    soxr.Finish(out);
  }
  return out;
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
      const std::vector<int16_t> plain = PlainChain(c.voices, gainDb, c.outputHz);
      ASSERT_GT(plain.size(), 1000u) << c.path;
      EXPECT_EQ(RunStage({.gainDb = gainDb}, c.voices, c.outputHz).frames, plain)
          << c.path << ", " << gainDb << " dB";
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
