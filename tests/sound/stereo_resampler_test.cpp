#include "sound/stereo_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace zorvan::frontend {
namespace {

std::vector<int16_t> Resample(StereoResampler& resampler, const std::vector<int16_t>& frames) {
  std::vector<int16_t> out;
  EXPECT_TRUE(resampler.Open(19293, 44100));
  EXPECT_TRUE(resampler.Process(frames, out));
  EXPECT_TRUE(resampler.Finish(out));
  return out;
}

// Two resamplers at different addresses, one after the other in time, turn the same card output
// into the same bytes: a render repeats exactly.
TEST(StereoResampler, SameInputGivesTheSameBytesWhereverItRuns) {
  std::vector<int16_t> frames;
  for (int i = 0; i < 19293; ++i) {
    const double s = std::sin(2 * std::numbers::pi * 441.0 * i / 19293);
    frames.push_back(static_cast<int16_t>(std::lround(12000 * s)));
    frames.push_back(static_cast<int16_t>(std::lround(-7000 * s + 3)));
  }
  auto first = std::make_unique<StereoResampler>();
  const std::vector<int16_t> once = Resample(*first, frames);
  std::vector<std::unique_ptr<StereoResampler>> others(5);
  for (auto& other : others) other = std::make_unique<StereoResampler>();
  const std::vector<int16_t> again = Resample(*others.back(), frames);
  ASSERT_GT(once.size(), 2u * 44000);
  EXPECT_EQ(once, again);
}

}  // namespace
}  // namespace zorvan::frontend
