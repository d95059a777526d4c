#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "machine/machine.h"
#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

// The timed loop: the card's frames 20 ms at a time; the frames made.
int64_t TimeFrames(benchmark::State& state, Machine& machine) {
  std::vector<int16_t> frames;
  frames.reserve(1 << 16);
  int64_t total = 0;
  for (auto _ : state) {
    machine.Advance(20 * kNsPerMs);
    frames.clear();
    machine.Card().TakeFrames(frames);
    total += static_cast<int64_t>(frames.size() / 2);
    benchmark::DoNotOptimize(frames.data());
  }
  return total;
}

// Output frames per CPU second with `voices` looping voices at different pitches, pans and
// volumes, as a module keeps them: range(0) voices, range(1) 1 for 16-bit data, range(2) the loop:
// 0 the fastest this processor has, 1 AVX2, 2 the plain one. s_per_voice_frame is the time per
// frame of one voice (shown in ns), everything the card does for it included.
void Gf1Mixer(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const bool wide = state.range(1) != 0;
  MachineConfig config;
  config.gusMixer = static_cast<GusMixer>(state.range(2));
  Machine machine(config);
  testing::Gf1Ports ports(machine);
  ports.PowerUp(static_cast<uint8_t>(std::max(voices, kGf1MinActiveVoices)));
  constexpr int kLength = 4096;
  for (int i = 0; i < kLength * 2 + 2; ++i) {
    const double s = std::sin(2 * std::numbers::pi * i / 97.0);
    ports.PokeDram(static_cast<uint32_t>(i), static_cast<uint8_t>(static_cast<int8_t>(std::lround(90 * s))));
  }
  for (int v = 0; v < voices; ++v) {
    ports.StartVoice(static_cast<uint8_t>(v), {.start = 0,
                                               .loop = 100,
                                               .end = kLength,
                                               .frequency = static_cast<uint16_t>(300 + 97 * v),
                                               .volume = static_cast<uint16_t>(0xE000 + 0x80 * v),
                                               .pan = static_cast<uint8_t>(v % 16),
                                               .mode = static_cast<uint8_t>(wide ? 0x0C : 0x08)});
  }
  const int64_t total = TimeFrames(state, machine);
  state.counters["frames/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
  state.counters["realtime"] =
      benchmark::Counter(double(total) / machine.Card().OutputRateHz(), benchmark::Counter::kIsRate);
  state.counters["s_per_voice_frame"] =
      benchmark::Counter(double(total) * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Gf1Mixer)->ArgNames({"voices", "wide", "loop"})->ArgsProduct({{4, 14, 32}, {0, 1}, {0, 1, 2}});

// One loop's own time: 28 looping voices at one step, range(0) the frequency control (1024 = a
// sample a frame), range(1) 1 for volumes that ramp up and down at every frame as they do for a
// moment at each note, range(2) 1 for 16-bit data, range(3) the loop as above.
void Gf1MixerStep(benchmark::State& state) {
  const auto frequency = static_cast<uint16_t>(state.range(0));
  const bool ramping = state.range(1) != 0;
  const bool wide = state.range(2) != 0;
  MachineConfig config;
  config.gusMixer = static_cast<GusMixer>(state.range(3));
  Machine machine(config);
  testing::Gf1Ports ports(machine);
  constexpr int kVoices = 28;
  ports.PowerUp(kVoices);
  constexpr int kLength = 16384;  // samples
  for (int i = 0; i < kLength + 2; ++i) {
    const double s = std::sin(2 * std::numbers::pi * i / 97.0);
    if (wide) {
      const auto word = static_cast<uint16_t>(static_cast<int16_t>(std::lround(23000 * s)));
      ports.PokeDram(static_cast<uint32_t>(2 * i), static_cast<uint8_t>(word));
      ports.PokeDram(static_cast<uint32_t>(2 * i + 1), static_cast<uint8_t>(word >> 8));
    } else {
      ports.PokeDram(static_cast<uint32_t>(i),
                     static_cast<uint8_t>(static_cast<int8_t>(std::lround(90 * s))));
    }
  }
  for (int v = 0; v < kVoices; ++v) {
    ports.StartVoice(static_cast<uint8_t>(v), {.start = static_cast<uint32_t>(97 * v),
                                               .loop = 100,
                                               .end = kLength,
                                               .frequency = frequency,
                                               .volume = static_cast<uint16_t>(0xE000 + 0x80 * v),
                                               .pan = static_cast<uint8_t>(v % 16),
                                               .mode = static_cast<uint8_t>(wide ? 0x0C : 0x08)});
    if (ramping) {
      ports.Write8(0x06, 0x1F);  // 31 steps every frame, between 10h and F0h, back and forth
      ports.Write8(0x07, 0x10);
      ports.Write8(0x08, 0xF0);
      ports.Write8(0x0D, 0x18);
    }
  }
  const int64_t total = TimeFrames(state, machine);
  state.counters["s_per_voice_frame"] =
      benchmark::Counter(double(total) * kVoices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Gf1MixerStep)
    ->ArgNames({"fc", "ramp", "wide", "loop"})
    ->ArgsProduct({{700, 2000, 3000, 4300, 6000, 9000}, {0, 1}, {0, 1}, {0, 2}});

}  // namespace
}  // namespace zorvan::machine
