// Seconds of audio the whole player renders per CPU second: the engine in its timer interrupt,
// the driver's port writes and the emulated card mixing, one thread.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "player/module_run.h"

namespace zorvan::player {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
constexpr int kStepsPerSecond = 100;

void RenderModule(benchmark::State& state, const char* name) {
  ModuleRun run;
  if (run.Start(std::string(ZORVAN_CORPUS_DIR) + "/" + name) != PlayerError::kOk) {
    state.SkipWithError("module does not load");
    return;
  }
  std::vector<int16_t> frames;
  double audioSeconds = 0;
  for (auto _ : state) {
    for (int step = 0; step < kStepsPerSecond; ++step) {
      run.Run(kStepNs);
      frames.clear();
      while (run.TakeFrames(frames) != 0) {
      }
      benchmark::DoNotOptimize(frames.data());
    }
    audioSeconds += 1;
  }
  state.counters["audio_s_per_cpu_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(RenderModule, mod_4ch, "debian/circuslinux-data/finally.mod")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, s3m_14ch, "debian/gweled/autonom.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, s3m_16ch, "debian/bb/bb.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, xm_8ch, "debian/dodgindiamond2/bgm1.xm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, xm_14ch, "debian/heroes-sound-tracks/endscroll.xm")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvan::player
