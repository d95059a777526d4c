#include "ending.h"

#include <gtest/gtest.h>

namespace zorvan::play {
namespace {

// The frame clock of a render: one addition of 1/rate a frame, in bulk, must land on the very
// double the loop does and stop at the same frame, at file rates, card rates and odd limits.
TEST(AddWhileBelow, GivesTheLoopsSumAndCount) {
  const struct {
    double rateHz;
    size_t count;
    double limit;
  } cases[] = {{44100, 26'460'000, 600},
               {44100, 26'460'100, 600.0000001},
               {48000, 9'000'000, 171.301},
               {38587.5, 3'000'000, 59.99},
               {19293.75, 5'000'000, 1e9},
               {44100, 1'000, 0},
               {44100, 0, 10},
               {22050, 10'000'000, 333.33333333333}};
  for (const auto& c : cases) {
    const double step = 1 / c.rateHz;
    for (const double start : {0.0, 12.5, 0.3}) {
      double looped = start;
      size_t loops = 0;
      while (loops < c.count && looped < c.limit) {
        looped += step;
        ++loops;
      }
      double bulk = start;
      EXPECT_EQ(AddWhileBelow(bulk, step, c.count, c.limit), loops) << c.rateHz << " Hz to " << c.limit;
      EXPECT_EQ(bulk, looped) << c.rateHz << " Hz to " << c.limit << " from " << start;
    }
  }
}

}  // namespace
}  // namespace zorvan::play
