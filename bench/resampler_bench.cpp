#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sound/fir_resampler.h"
#include "sound/stereo_resampler.h"

namespace zorvan::frontend {
namespace {

// The card's output with range(0) voices to 44100 Hz, in pieces of 10 ms as a render drains it:
// range(1) 0 to 2 for the filter made for the ratio with its AVX-512, AVX2 and plain loops, 3 for
// libsoxr. s_per_frame is the time per output frame (shown in ns).
void CardToCd(benchmark::State& state) {
  constexpr FirResampler::Path kPaths[] = {FirResampler::Path::kAvx512, FirResampler::Path::kAvx2,
                                           FirResampler::Path::kPlain};
  const double inputHz = 617400.0 / double(state.range(0));
  constexpr double kOutputHz = 44100;
  const auto pieceFrames = static_cast<size_t>(inputHz / 100);
  std::vector<float> piece;
  for (size_t i = 0; i < 100 * pieceFrames; ++i) {
    const double t = double(i) / inputHz;
    piece.push_back(static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                                       0.2 * std::sin(2 * std::numbers::pi * 7040 * t)));
    piece.push_back(static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 1234 * t)));
  }
  FirResampler fir;
  StereoResampler soxr;
  const bool library = state.range(1) == 3;
  if (library ? !soxr.Open(inputHz, kOutputHz, StereoResampler::Input::kFloat)
              : !fir.Open(inputHz, kOutputHz, kPaths[state.range(1)])) {
    state.SkipWithError("cannot open (or this processor lacks the loop)");
    return;
  }
  std::vector<int16_t> out;
  int64_t frames = 0;
  size_t at = 0;
  for (auto _ : state) {
    out.clear();
    const std::span<const float> input(piece.data() + 2 * pieceFrames * at, 2 * pieceFrames);
    if (library) {
      soxr.Process(input, out);
    } else {
      fir.Process(input, out);
    }
    at = (at + 1) % 100;
    frames += static_cast<int64_t>(out.size() / 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["s_per_frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CardToCd)->ArgNames({"voices", "path"})->ArgsProduct({{15, 16, 24, 32}, {0, 1, 2, 3}});

}  // namespace
}  // namespace zorvan::frontend
