// Looping voices at frequency controls that do not step whole samples: the pitch of the loop is
// kept across its ends, whatever byte lies just past the loop.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Channel;
using testing::Gf1Ports;

// Rising zero crossings per second of the left side, crossings placed between frames.
double MeasuredFrequency(const std::vector<int16_t>& left, double rate) {
  std::vector<double> crossings;
  for (size_t i = 1; i < left.size(); ++i) {
    if (left[i - 1] < 0 && left[i] >= 0) {
      crossings.push_back(double(i - 1) + double(-left[i - 1]) / double(left[i] - left[i - 1]));
    }
  }
  if (crossings.size() < 10) return 0;
  return double(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

TEST(Gf1Loop, LoopsKeepTheirPitchAtFractionalSteps) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint16_t frequency;
    int traversals;  // loop lengths the address runs through per cycle of the tone
  };
  const Case cases[] = {
      {"forward, 1.27 samples a frame", 0x08, 1300, 1},
      {"forward, 0.69 samples a frame", 0x08, 707, 1},
      {"ping-pong, 1.27 samples a frame", 0x18, 1300, 2},
      {"ping-pong, 2.93 samples a frame", 0x18, 3000, 2},
  };
  constexpr int kLoop = 32;
  constexpr uint32_t kStart = 0x100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    Gf1Ports ports(machine);
    ports.PowerUp();
    for (int i = 0; i < kLoop; ++i) {
      // Forward: one cycle of a sine rising through zero mid-loop. Ping-pong: a ramp, which
      // played there and back is one cycle of a triangle.
      const double value =
          c.mode == 0x08 ? -100 * std::sin(2 * std::numbers::pi * i / kLoop) : -100 + 200.0 * i / kLoop;
      ports.PokeDram(kStart + i, static_cast<uint8_t>(static_cast<int8_t>(std::lround(value))));
    }
    ports.PokeDram(kStart + kLoop, 90);  // not the loop start's byte
    ports.StartVoice(
        0,
        {.start = kStart, .loop = kStart, .end = kStart + kLoop, .frequency = c.frequency, .mode = c.mode});
    ports.Take();
    const double rate = machine.Card().OutputRateHz();
    machine.Advance(static_cast<TimeNs>(2 * kNsPerSecond));
    const double measured = MeasuredFrequency(Channel(ports.Take(), 0), rate);
    const double expected = rate * c.frequency / 1024.0 / (kLoop * c.traversals);
    EXPECT_NEAR(measured / expected, 1.0, 0.001);
  }
}

}  // namespace
}  // namespace zorvan::machine
