// Seconds of audio the whole player renders per CPU second: the engine in its timer interrupt,
// the driver's port writes and the emulated card mixing, one thread.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/module_run.h"
#include "wide_song/wide_xm.h"

namespace zorvan::player {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
constexpr int kStepsPerSecond = 100;

void RenderFile(benchmark::State& state, const std::string& path) {
  ModuleRun run;
  if (run.Start(path) != PlayerError::kOk) {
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

void RenderModule(benchmark::State& state, const char* name) {
  RenderFile(state, std::string(ZORVAN_CORPUS_DIR) + "/" + name);
}

// The built wide song (bench/wide_song) with `channels` channels, from a file of its own.
void RenderWideSong(benchmark::State& state, int channels) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zorvan_wide_" + std::to_string(getpid()) + ".xm");
  const test_support::Bytes bytes = bench::BuildWideXm(channels);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  RenderFile(state, path.string());
  std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(RenderModule, mod_4ch, "debian/circuslinux-data/finally.mod")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, s3m_14ch, "debian/gweled/autonom.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, s3m_16ch, "debian/bb/bb.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, xm_8ch, "debian/dodgindiamond2/bgm1.xm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderModule, xm_14ch, "debian/heroes-sound-tracks/endscroll.xm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderWideSong, xm_24ch, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderWideSong, xm_32ch, 32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvan::player
