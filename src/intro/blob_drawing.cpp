#include <algorithm>
#include <cmath>

#include "intro/blobs.h"

namespace zorvan::intro {

BlobPlace BlobPosition(const SineTable& sine, int k) {
  auto B = [&sine](int index) -> int { return sine[static_cast<unsigned>(index) & 0xFF]; };
  return {(B(4 * k) + B(11 * k)) / 4, (B(6 * k) + B(15 * k)) / 2};
}

void DrawBlob(std::span<uint8_t, kScreenPixels> screen, const BlobBytes& image, BlobPlace place) {
  // The place comes from BlobPosition, whose range keeps the blob inside the screen; clamp all
  // the same so that no place can ever reach outside it.
  const int top = std::clamp(place.row, 0, kScreenHeight - kBlobSize);
  const int left = std::clamp(place.column, 0, kScreenWidth - kBlobSize);
  for (int i = 0; i < kBlobSize; ++i) {
    uint8_t* row = screen.data() + (top + i) * kScreenWidth + left;
    for (int j = 0; j < kBlobSize; ++j) {
      const int v = image[i * kBlobSize + j];
      if (v > 128) row[j] = static_cast<uint8_t>(std::min(255, row[j] + v - 128));
    }
  }
}

void DarkenScreen(std::span<uint8_t, kScreenPixels> screen) {
  for (uint8_t& pixel : screen) pixel = pixel > kFadeStep ? pixel - kFadeStep : 0;
}

BlobColor BlobPaletteEntry(int i) {
  const double blue = std::round((std::sin(i / 120.0 - 1.9) + 1.0) * 50.0);
  return {static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 16), static_cast<uint8_t>(blue)};
}

}  // namespace zorvan::intro
