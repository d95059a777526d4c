#include "web/page_audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvan::web {
namespace {

// Stereo frames whose left channel counts up in steps of 2 and whose right is its negative.
std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> out;
  for (int i = 0; i < frames; ++i) {
    out.push_back(static_cast<int16_t>(2 * i));
    out.push_back(static_cast<int16_t>(-2 * i));
  }
  return out;
}

std::vector<float> LeftChannel(const std::vector<float>& frames) {
  std::vector<float> left;
  for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i] * 32768.0f);
  return left;
}

// At the card's rate every frame arrives unchanged, one frame late (the first is silence).
TEST(PageAudio, PassesFramesThroughAtTheCardRate) {
  PageAudio audio;
  std::vector<float> out;
  audio.Resample(Ramp(4), 44100, 44100, out);
  EXPECT_EQ(LeftChannel(out), (std::vector<float>{0, 0, 2, 4}));
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[7], -4.0f / 32768.0f);
}

// Output frames fall between input frames: half-way at twice the rate, every other one at
// half; split into calls of any size, the stream comes out as from one call (to rounding).
TEST(PageAudio, InterpolatesLinearlyAcrossCalls) {
  struct Case {
    double inputHz;
    double outputHz;
    std::vector<float> firstLeft;  // the first output frames, left channel in card units
  };
  const Case cases[] = {
      {22050, 44100, {0, 0, 0, 1, 2, 3, 4}},
      {44100, 22050, {0, 2, 6, 10}},
      {19293, 44100, {}},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> input = Ramp(60);
    PageAudio whole;
    std::vector<float> once;
    whole.Resample(input, c.inputHz, c.outputHz, once);
    PageAudio pieces;
    std::vector<float> split;
    for (size_t at = 0, size = 2; at < input.size(); at += size, size += 4) {
      const size_t end = std::min(input.size(), at + size);
      pieces.Resample(std::span(input).subspan(at, end - at), c.inputHz, c.outputHz, split);
    }
    ASSERT_EQ(split.size(), once.size()) << c.inputHz << " -> " << c.outputHz;
    for (size_t i = 0; i < once.size(); ++i) ASSERT_NEAR(split[i], once[i], 1e-6) << i;
    const std::vector<float> left = LeftChannel(once);
    ASSERT_GE(left.size(), c.firstLeft.size());
    EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + c.firstLeft.size()), c.firstLeft);
    EXPECT_NEAR(static_cast<double>(left.size()), 60 * c.outputHz / c.inputHz, 1.0);
  }
}

}  // namespace
}  // namespace zorvan::web
