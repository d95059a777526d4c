#include "hosts/window_scaling.h"

#include <gtest/gtest.h>

namespace zorvan::frontend {
namespace {

TEST(WindowScaling, PictureAtFourToThreeByTheWholeFactorsEachModeAsks) {
  struct Case {
    WindowScaling scaling;
    int sourceWidth, sourceHeight, windowWidth, windowHeight;
    PicturePlacement expected;
  };
  const Case cases[] = {
      // Text in the default window: enlarged 2x2, filtered down to 960x720.
      {WindowScaling::kSharp, 720, 400, 960, 720, {0, 0, 960, 720, 2, 2}},
      // Mode 13h in a wide full screen: black bars left and right.
      {WindowScaling::kSharp, 320, 200, 1920, 1080, {240, 0, 1440, 1080, 5, 6}},
      {WindowScaling::kSmooth, 320, 200, 1920, 1080, {240, 0, 1440, 1080, 1, 1}},
      // Whole factors alone: as near 4:3 as they come, centred.
      {WindowScaling::kInteger, 320, 200, 1920, 1080, {320, 40, 1280, 1000, 4, 5}},
      {WindowScaling::kInteger, 720, 400, 960, 720, {120, 160, 720, 400, 1, 1}},
      {WindowScaling::kInteger, 720, 400, 1920, 1080, {240, 140, 1440, 800, 2, 2}},
      // A window smaller than the picture still shows all of it.
      {WindowScaling::kSharp, 720, 400, 400, 300, {0, 0, 400, 300, 1, 1}},
  };
  for (const Case& c : cases) {
    const PicturePlacement place =
        PlacePicture(c.scaling, c.sourceWidth, c.sourceHeight, c.windowWidth, c.windowHeight);
    const auto tuple = [](const PicturePlacement& p) {
      return std::tuple(p.x, p.y, p.width, p.height, p.factorX, p.factorY);
    };
    EXPECT_EQ(tuple(place), tuple(c.expected))
        << int(c.scaling) << " " << c.sourceWidth << "x" << c.sourceHeight << " in " << c.windowWidth << "x"
        << c.windowHeight;
  }
  EXPECT_EQ(WindowScalingOf("integer"), WindowScaling::kInteger);
  EXPECT_EQ(WindowScalingOf("bilinear"), std::nullopt);
}

}  // namespace
}  // namespace zorvan::frontend
