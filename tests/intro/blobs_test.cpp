#include <gtest/gtest.h>

#include <vector>

#include "intro/blobs.h"

namespace zorvan::intro {
namespace {

using Screen = std::vector<uint8_t>;

std::span<uint8_t, kScreenPixels> View(Screen& screen) {
  return std::span<uint8_t, kScreenPixels>(screen.data(), kScreenPixels);
}

TEST(DrawBlob, AddsAboveOneHundredTwentyEightAndSaturates) {
  struct Case {
    uint8_t blobByte, pixel, expected;
  };
  const Case cases[] = {
      {0, 77, 77},     {100, 77, 77}, {128, 77, 77},    // transparent
      {129, 77, 78},   {200, 10, 82}, {255, 200, 255},  // 200 + 127 stops at 255, never wraps to 71
      {255, 128, 255},
  };
  for (const Case& c : cases) {
    BlobBytes image{};
    image[5 * kBlobSize + 7] = c.blobByte;  // blob row 5, column 7
    Screen screen(kScreenPixels, c.pixel);
    DrawBlob(View(screen), image, {100, 200});
    EXPECT_EQ(screen[(100 + 5) * kScreenWidth + 200 + 7], c.expected)
        << "blob byte " << int{c.blobByte} << " over " << int{c.pixel};
    EXPECT_EQ(screen[(100 + 5) * kScreenWidth + 200 + 8], c.pixel);  // its transparent neighbour
  }
}

TEST(DrawBlob, FurthestPlaceEndsInsideTheScreen) {
  BlobBytes image;
  image.fill(255);
  Screen screen(kScreenPixels, 0);
  DrawBlob(View(screen), image, {126, 252});
  EXPECT_EQ(screen[189 * kScreenWidth + 315], 127);
  EXPECT_EQ(screen[189 * kScreenWidth + 316], 0);
  EXPECT_EQ(screen[190 * kScreenWidth + 315], 0);
}

TEST(DarkenScreen, StopsAtZero) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {5, 0}, {10, 0}, {11, 1}, {255, 245}};
  for (const auto& [before, after] : cases) {
    Screen screen(kScreenPixels, before);
    DarkenScreen(View(screen));
    EXPECT_EQ(screen.front(), after) << int{before};
    EXPECT_EQ(screen.back(), after) << int{before};
  }
}

TEST(BlobPosition, StaysOnScreenAndEndsEachPassWhereItBegan) {
  SineTable sine{};
  FillSineTable(sine);
  const BlobPlace first = BlobPosition(sine, kBlobFirstStep);
  const BlobPlace last = BlobPosition(sine, kBlobLastStep);
  EXPECT_EQ(first.row, last.row);
  EXPECT_EQ(first.column, last.column);
  for (int k = kBlobFirstStep; k <= kBlobLastStep + 1; ++k) {
    const BlobPlace place = BlobPosition(sine, k);
    EXPECT_GE(place.row, 0);
    EXPECT_LE(place.row, 126);
    EXPECT_GE(place.column, 0);
    EXPECT_LE(place.column, 252);
  }
}

TEST(BlobPalette, BlueCurveSamples) {
  const std::pair<int, int> blues[] = {{0, 3}, {23, 0}, {40, 0}, {56, 0}, {128, 13}, {200, 38}, {255, 61}};
  for (const auto& [i, blue] : blues) EXPECT_EQ(BlobPaletteEntry(i).blue, blue) << i;
  EXPECT_NE(BlobPaletteEntry(22).blue, 0);
  EXPECT_NE(BlobPaletteEntry(57).blue, 0);
  const BlobColor last = BlobPaletteEntry(255);
  EXPECT_EQ(last.red, 63);
  EXPECT_EQ(last.green, 15);
}

}  // namespace
}  // namespace zorvan::intro
