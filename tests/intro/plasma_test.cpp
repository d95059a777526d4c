#include <gtest/gtest.h>

#include <vector>

#include "intro/plasma.h"

namespace zorvan::intro {
namespace {

// Pixels whose products pass 65536 and whose indices pass 255, so that the 8- and 16-bit
// wrap-arounds matter.
TEST(Plasma, PixelsOfSomeFrames) {
  SineTable sine{};
  FillSineTable(sine);
  struct Case {
    int x, y;
    uint16_t t;
    uint8_t expected;
  };
  const Case cases[] = {
      {0, 0, 0, 126}, {319, 199, 0, 166}, {200, 150, 2098, 193}, {17, 3, 60, 201}, {255, 100, 1440, 129},
  };
  std::vector<uint8_t> screen(kScreenPixels, 0xAA);
  for (const Case& c : cases) {
    DrawPlasmaFrame(sine, c.t, std::span<uint8_t, kScreenPixels>(screen.data(), kScreenPixels));
    EXPECT_EQ(screen[c.y * kScreenWidth + c.x], c.expected) << c.x << "," << c.y << " t=" << c.t;
  }
}

}  // namespace
}  // namespace zorvan::intro
