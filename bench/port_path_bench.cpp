// The cost of the emulated port path: a driver's register accesses to the card, and the card's
// timer interrupt taken through the interrupt controllers.

#include <benchmark/benchmark.h>

#include <vector>

#include "machine/machine.h"
#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

constexpr int kVoices = 4;
constexpr uint8_t kTimerVector = 0x0F;  // line 7, where the card's interrupt goes by default

// The card out of reset with `voices` voices playing.
void SetUpCard(testing::Gf1Ports& ports, int voices) {
  ports.PowerUp();
  for (int i = 0; i < 4096; ++i) ports.PokeDram(static_cast<uint32_t>(i), static_cast<uint8_t>(i * 7));
  for (int v = 0; v < voices; ++v) {
    ports.StartVoice(static_cast<uint8_t>(v), {.start = 0,
                                               .loop = 100,
                                               .end = 4000,
                                               .frequency = static_cast<uint16_t>(500 + 131 * v),
                                               .volume = 0xE000,
                                               .pan = static_cast<uint8_t>(4 * v)});
  }
}

// A voice update as a driver makes it, four voices playing: voice select, volume, frequency and
// a position read. s_per_access is the time of one port access (shown in ns), the mixing of the
// voice that each register access makes catch up included.
void CardRegisterAccess(benchmark::State& state) {
  Machine machine;
  testing::Gf1Ports ports(machine);
  SetUpCard(ports, kVoices);
  std::vector<int16_t> frames;
  int64_t accesses = 0;
  uint8_t voice = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      ports.SelectVoice(voice);
      ports.Write16(0x09, static_cast<uint16_t>(0xE000 + 16 * i));
      ports.Write16(0x01, static_cast<uint16_t>(500 + i));
      benchmark::DoNotOptimize(ports.Read16(0x8A));
      voice = static_cast<uint8_t>((voice + 1) % kVoices);
    }
    accesses += 1000 * 7;
    frames.clear();
    machine.Card().TakeFrames(frames);
  }
  state.counters["s_per_access"] =
      benchmark::Counter(double(accesses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CardRegisterAccess);

// The card's timer 1 every 800 us, its handler as short as a driver's can be: the status read,
// the acknowledge, the source read and both end-of-interrupts. No voice plays, so
// s_per_interrupt (shown in ns) is the port path and the interrupt's dispatch, and the card's
// output of a silent interrupt period.
void CardTimerInterrupt(benchmark::State& state) {
  Machine machine;
  testing::Gf1Ports ports(machine);
  SetUpCard(ports, 0);
  // The handler holds one reference, as a driver's does, so that calling it allocates nothing.
  struct Handler {
    Machine& machine;
    testing::Gf1Ports& ports;
    int64_t interrupts = 0;
  } handler{machine, ports};
  machine.SetVector(kTimerVector, [&handler] {
    Machine& m = handler.machine;
    m.DisableInterrupts();
    benchmark::DoNotOptimize(m.In8(handler.ports.Port(0x006)));
    handler.ports.Write8(0x45, 0x00);
    m.Out8(handler.ports.Port(0x105), 0x04);
    benchmark::DoNotOptimize(handler.ports.Read8(0x8F));
    m.Out8(0xA0, 0x20);
    m.Out8(0x20, 0x20);
    ++handler.interrupts;
  });
  machine.Out8(ports.Port(0x000), 0x48);  // the next latch write sets the interrupt line
  machine.Out8(ports.Port(0x00B), 0x04);  // latch code 4: line 7
  machine.Out8(0x21, static_cast<uint8_t>(machine.In8(0x21) & ~0x80));
  ports.Write8(0x46, 0xF6);
  ports.Write8(0x45, 0x04);
  machine.Out8(ports.Port(0x008), 0x04);
  machine.Out8(ports.Port(0x009), 0x01);
  std::vector<int16_t> frames;
  for (auto _ : state) {
    machine.Advance(10 * kNsPerMs);
    frames.clear();
    machine.Card().TakeFrames(frames);
  }
  if (handler.interrupts == 0) state.SkipWithError("the timer never interrupted");
  state.counters["s_per_interrupt"] = benchmark::Counter(
      double(handler.interrupts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CardTimerInterrupt);

}  // namespace
}  // namespace zorvan::machine
