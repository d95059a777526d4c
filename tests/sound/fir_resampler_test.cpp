#include "sound/fir_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <vector>

#include "machine/gf1/gf1_card.h"
#include "player/module_run.h"

namespace zorvan::frontend {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kOutputHz = 44100;

// The card's rate with this many voices.
double CardHz(int voices) { return 617400.0 / voices; }

struct Signal {
  std::vector<float> frames;  // interleaved
  double amplitude;
};

// Left a sine, right a cosine, of `hz` at `rateHz`.
Signal Tone(double hz, double rateHz, size_t frames, double amplitude = 0.5) {
  Signal tone{{}, amplitude};
  for (size_t i = 0; i < frames; ++i) {
    const double phase = 2 * kPi * hz * double(i) / rateHz;
    tone.frames.push_back(static_cast<float>(amplitude * std::sin(phase)));
    tone.frames.push_back(static_cast<float>(amplitude * std::cos(phase)));
  }
  return tone;
}

std::vector<int16_t> Resample(double inputHz, std::span<const float> input, size_t chunkFrames = 4096,
                              FirResampler::Path path = FirResampler::Path::kFastest) {
  FirResampler resampler;
  EXPECT_TRUE(resampler.Open(inputHz, kOutputHz, path));
  std::vector<int16_t> out;
  for (size_t at = 0; at < input.size(); at += 2 * chunkFrames) {
    resampler.Process(input.subspan(at, std::min(2 * chunkFrames, input.size() - at)), out);
  }
  resampler.Finish(out);
  return out;
}

// One channel of interleaved frames, full scale 1.
std::vector<double> Channel(const std::vector<int16_t>& frames, int channel, size_t first, size_t count) {
  std::vector<double> samples;
  for (size_t i = first; i < first + count; ++i) samples.push_back(frames[2 * i + channel] / 32768.0);
  return samples;
}

void Fft(std::vector<std::complex<double>>& data) {
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * kPi / double(length));
    for (size_t start = 0; start < n; start += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= step) {
        const std::complex<double> even = data[start + k];
        const std::complex<double> odd = data[start + k + length / 2] * w;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
      }
    }
  }
}

// The Kaiser window of shape `beta` at `position`: 1 in the middle (0), falling towards ±1.
double KaiserWindow(double position, double beta) {
  const auto besselI0 = [](double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; term > sum * 1e-17; ++k) {
      term *= (x / (2 * k)) * (x / (2 * k));
      sum += term;
    }
    return sum;
  };
  return besselI0(beta * std::sqrt(1 - position * position)) / besselI0(beta);
}

// Magnitudes of a Kaiser-windowed spectrum (its sidelobes lie below −150 dB), scaled so that a
// sine of amplitude 1 peaks at 1. `samples.size()` is a power of two.
std::vector<double> Spectrum(const std::vector<double>& samples) {
  const size_t n = samples.size();
  std::vector<std::complex<double>> data(n);
  double gain = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = KaiserWindow(2.0 * double(i) / double(n - 1) - 1, 20);
    data[i] = samples[i] * w;
    gain += w;
  }
  Fft(data);
  std::vector<double> magnitudes(n / 2);
  for (size_t i = 0; i < n / 2; ++i) magnitudes[i] = 2 * std::abs(data[i]) / gain;
  return magnitudes;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

// The ratios of 15, 16, 23 and 32 voices: the smallest and largest step, and many phases.
constexpr int kVoices[] = {15, 16, 23, 32};

// Tones across the passband keep their level within ±0.1 dB and their time: each output frame
// has the input's value at its own time, the first at time 0.
TEST(FirResampler, PassbandIsFlatAndInTime) {
  for (const int voices : kVoices) {
    const double inputHz = CardHz(voices);
    for (const double fraction : {0.001, 0.05, 0.15, 0.25, 0.35, 0.42, 0.45}) {
      SCOPED_TRACE(testing::Message() << voices << " voices, tone at " << fraction << " of the input rate");
      const double hz = fraction * inputHz;
      const Signal tone = Tone(hz, inputHz, 8192);
      const std::vector<int16_t> out = Resample(inputHz, tone.frames);
      // Least squares over the middle of the output, against sine and cosine at each frame's time.
      double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
      for (size_t j = 1500; j < 7500; ++j) {
        const double phase = 2 * kPi * hz * double(j) / kOutputHz;
        const double s = std::sin(phase), c = std::cos(phase), y = out[2 * j] / 32768.0;
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
      }
      const double det = ss * cc - sc * sc;
      const double inPhase = (ys * cc - yc * sc) / det;
      const double quadrature = (yc * ss - ys * sc) / det;
      const double gainDb = Db(std::hypot(inPhase, quadrature) / tone.amplitude);
      const double delayFrames = std::atan2(quadrature, inPhase) / (2 * kPi * hz) * inputHz;
      EXPECT_LT(std::abs(gainDb), 0.1);
      EXPECT_LT(std::abs(delayFrames), 0.01);
    }
  }
}

// Every image of a tone, anywhere up to the output's half rate, stays 90 dB below the tone, for
// tones across the band and into the transition, the last 0.0005 of the input rate short of its
// end. The tones are off every simple fraction of the rates, so that the rounding to 16 bits
// spreads as noise.
TEST(FirResampler, ImagesStayNinetyDbDown) {
  constexpr size_t kLength = 32768;
  for (const int voices : kVoices) {
    const double inputHz = CardHz(voices);
    for (const double fraction : {0.013, 0.13, 0.29, 0.41, 0.449, 0.47, 0.4985, 0.4993}) {
      SCOPED_TRACE(testing::Message() << voices << " voices, tone at " << fraction << " of the input rate");
      const double hz = fraction * inputHz * 1.000314159;
      const Signal tone = Tone(hz, inputHz, size_t(double(kLength + 4096) * inputHz / kOutputHz));
      const std::vector<int16_t> out = Resample(inputHz, tone.frames);
      const std::vector<double> spectrum = Spectrum(Channel(out, 0, 2048, kLength));
      const double binHz = kOutputHz / kLength;
      double worst = 0;
      double worstHz = 0;
      for (size_t bin = 0; bin < spectrum.size(); ++bin) {
        if (std::abs(double(bin) * binHz - hz) < 8 * binHz) continue;
        if (spectrum[bin] > worst) worst = spectrum[bin], worstHz = double(bin) * binHz;
      }
      EXPECT_LT(Db(worst / tone.amplitude), -90) << "at " << worstHz << " Hz";
    }
  }
}

// A sweep from 0 to half the input rate, in short pieces: within ±0.1 dB of its own level while it
// is below 0.45 of the input rate, and nothing else in a piece's spectrum within 90 dB of it.
TEST(FirResampler, SweepStaysFlatAndClean) {
  constexpr size_t kPiece = 4096;
  constexpr double kSeconds = 3;
  for (const int voices : kVoices) {
    const double inputHz = CardHz(voices);
    const double hzPerSecond = 0.5 * inputHz / kSeconds;
    const auto sweep = [&](double seconds) { return 0.5 * std::sin(kPi * hzPerSecond * seconds * seconds); };
    std::vector<float> input;
    for (size_t i = 0; i < size_t(kSeconds * inputHz); ++i) {
      input.push_back(static_cast<float>(sweep(double(i) / inputHz)));
      input.push_back(0);
    }
    const std::vector<int16_t> out = Resample(inputHz, input);
    for (size_t first = 0; first + kPiece <= size_t(kSeconds * kOutputHz); first += kPiece) {
      std::vector<double> ideal;
      for (size_t j = first; j < first + kPiece; ++j) ideal.push_back(sweep(double(j) / kOutputHz));
      const std::vector<double> heard = Channel(out, 0, first, kPiece);
      const double lowHz = hzPerSecond * double(first) / kOutputHz;
      const double highHz = hzPerSecond * double(first + kPiece) / kOutputHz;
      SCOPED_TRACE(testing::Message()
                   << voices << " voices, sweep from " << lowHz << " to " << highHz << " Hz");
      if (lowHz > 300 && highHz < 0.45 * inputHz) {
        double heardSum = 0, idealSum = 0;
        for (size_t i = 0; i < kPiece; ++i) heardSum += heard[i] * heard[i], idealSum += ideal[i] * ideal[i];
        const double levelDb = 10 * std::log10(heardSum / idealSum);
        EXPECT_LT(std::abs(levelDb), 0.1);
      }
      const std::vector<double> spectrum = Spectrum(heard);
      const std::vector<double> idealSpectrum = Spectrum(ideal);
      const double reference = *std::max_element(idealSpectrum.begin(), idealSpectrum.end());
      const double binHz = kOutputHz / kPiece;
      for (size_t bin = 0; bin < spectrum.size(); ++bin) {
        const double hz = double(bin) * binHz;
        if (hz > lowHz - 20 * binHz && hz < highHz + 20 * binHz) continue;
        EXPECT_LT(Db(spectrum[bin] / reference), -90) << "at " << hz << " Hz";
      }
    }
  }
}

// Every card rate goes up to 44100 Hz by its exact ratio; what is no upward ratio of few phases
// is left to the general resampler.
TEST(FirResampler, TakesTheCardsRatesAndNothingElse) {
  FirResampler resampler;
  for (int voices = 15; voices <= 32; ++voices)
    EXPECT_TRUE(resampler.Open(CardHz(voices), kOutputHz)) << voices;
  const struct {
    double inputHz;
    double outputHz;
  } refused[] = {{CardHz(16), 48000}, {44100, 44100},   {48000, 44100},       {CardHz(14), 44100},
                 {0, 44100},          {44100.5, 48000}, {std::nan(""), 44100}};
  for (const auto& rates : refused) {
    EXPECT_FALSE(resampler.Open(rates.inputHz, rates.outputHz)) << rates.inputHz << " to " << rates.outputHz;
    EXPECT_FALSE(resampler.IsOpen());
  }
}

// However the input is cut into pieces the output is the same, and it ends with the frame at the
// end of the input's time: ceil(frames × 44100 / card rate) frames.
TEST(FirResampler, PiecesDoNotMatterAndTheLengthFollowsTime) {
  for (const int voices : kVoices) {
    const double inputHz = CardHz(voices);
    const Signal tone = Tone(1234.5, inputHz, 5000, 0.9);
    const std::vector<int16_t> whole = Resample(inputHz, tone.frames, 5000);
    for (const size_t piece : {1, 7, 33, 385}) {
      EXPECT_EQ(Resample(inputHz, tone.frames, piece), whole) << voices << " voices, pieces of " << piece;
    }
    for (const size_t frames : {0, 1, 2, 31, 32, 1000, 5000}) {
      const auto expected = static_cast<size_t>(std::ceil(double(frames) * kOutputHz / inputHz - 1e-9));
      EXPECT_EQ(Resample(inputHz, std::span(tone.frames).first(2 * frames)).size(), 2 * expected)
          << voices << " voices, " << frames << " frames";
    }
  }
}

// What passes full scale is clipped to the 16-bit extremes and counted, sample by sample.
TEST(FirResampler, CountsEverySampleItClips) {
  const Signal tone = Tone(441, CardHz(16), 20000, 1.7);
  FirResampler resampler;
  ASSERT_TRUE(resampler.Open(CardHz(16), kOutputHz));
  std::vector<int16_t> out;
  resampler.Process(tone.frames, out);
  resampler.Finish(out);
  const auto atExtremes =
      std::count_if(out.begin(), out.end(), [](int16_t v) { return v == 32767 || v == -32768; });
  EXPECT_GT(atExtremes, 10000);
  EXPECT_EQ(resampler.ClippedSamples(), static_cast<uint64_t>(atExtremes));
}

// The AVX2 and AVX-512 loops stand in for the plain ones only because they give the same bytes:
// the card's own output of a 16-voice song, loud enough to clip now and then, through each.
TEST(FirResampler, VectorLoopsGiveThePlainBytes) {
  const std::string song = ZORVAN_CORPUS_DIR "/debian/bb/bb.s3m";
  if (!std::filesystem::exists(song)) GTEST_SKIP() << "no " << song;
  if (!FirAvx2Available()) GTEST_SKIP() << "this processor has no AVX2";
  player::ModuleRun run;
  ASSERT_EQ(run.Start(song), player::PlayerError::kOk);
  std::vector<int32_t> wide;
  double rateHz = 0;
  for (int step = 0; step < 1000; ++step) {
    run.Run(10 * machine::kNsPerMs);
    while (const double taken = run.Machine().Card().TakeWideFrames(wide)) rateHz = taken;
  }
  ASSERT_EQ(rateHz, CardHz(16));
  std::vector<float> input;
  for (const int32_t level : wide) input.push_back(static_cast<float>(level * 2.5 / 32768));
  const auto resample = [&](FirResampler::Path path, uint64_t& clipped) {
    FirResampler resampler;
    std::vector<int16_t> out;
    EXPECT_TRUE(resampler.Open(rateHz, kOutputHz, path));
    for (size_t at = 0; at < input.size(); at += 2 * 3000) {
      resampler.Process(std::span(input).subspan(at, std::min<size_t>(2 * 3000, input.size() - at)), out);
    }
    resampler.Finish(out);
    clipped = resampler.ClippedSamples();
    return out;
  };
  uint64_t plainClipped = 0;
  const std::vector<int16_t> plain = resample(FirResampler::Path::kPlain, plainClipped);
  EXPECT_GT(plainClipped, 0u);
  for (const auto path : {FirResampler::Path::kAvx2, FirResampler::Path::kAvx512}) {
    if (path == FirResampler::Path::kAvx512 && !FirAvx512Available())
      GTEST_SKIP() << "this processor has no AVX-512";
    SCOPED_TRACE(path == FirResampler::Path::kAvx2 ? "AVX2" : "AVX-512");
    uint64_t clipped = 0;
    EXPECT_TRUE(resample(path, clipped) == plain);
    EXPECT_EQ(clipped, plainClipped);
  }
}

}  // namespace
}  // namespace zorvan::frontend
