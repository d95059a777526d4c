// Seconds of song the scan walks per CPU second, to set beside the render's audio seconds per CPU
// second (render_bench): the scan runs the same sequencer without the card.

#include <benchmark/benchmark.h>

#include <string>

#include "player/module_run.h"
#include "player/playback_timer.h"
#include "player/song_scan.h"

namespace zorvan::player {
namespace {

void ScanModule(benchmark::State& state, const char* name) {
  ModuleRun run;
  if (run.Start(std::string(ZORVAN_CORPUS_DIR) + "/" + name) != PlayerError::kOk) {
    state.SkipWithError("module does not load");
    return;
  }
  Player& player = run.PlayerContext();
  StopPlayback(player);  // the song stays loaded; the scan wants playback stopped
  double songSeconds = 0;
  for (auto _ : state) {
    const SongScan scan = ScanSong(player, 0, 1);
    benchmark::DoNotOptimize(scan.passInterrupts);
    songSeconds += scan.passSeconds;
  }
  state.counters["song_s_per_cpu_s"] = benchmark::Counter(songSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(ScanModule, mod_4ch, "debian/circuslinux-data/finally.mod")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanModule, s3m_14ch, "debian/gweled/autonom.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanModule, s3m_16ch, "debian/bb/bb.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanModule, xm_8ch, "debian/dodgindiamond2/bgm1.xm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanModule, xm_14ch, "debian/heroes-sound-tracks/endscroll.xm")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvan::player
