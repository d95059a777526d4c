#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "intro/plasma.h"
#include "intro/sine_table.h"

namespace zorvan::intro {

// The 64x64 blob image, row-major: a byte above 128 adds (byte - 128) to the screen, a byte of
// 128 or less is transparent.
inline constexpr int kBlobSize = 64;
inline constexpr int kBlobPixels = kBlobSize * kBlobSize;
using BlobBytes = std::array<uint8_t, kBlobPixels>;
// Pixels one blob step touches: two blobs added, then the whole screen faded.
inline constexpr int kBlobStepPixels = 2 * kBlobPixels + kScreenPixels;

inline constexpr int kBlobPasses = 3;
inline constexpr int kBlobFirstStep = 255;  // k = 255, 257, ..., 511: 129 steps a pass
inline constexpr int kBlobLastStep = 511;
inline constexpr uint8_t kFadeStep = 10;

struct BlobPlace {
  int row;     // 0..126
  int column;  // 0..252
};

// Where the blob of step k lies: the sum of two table samples each way, halved or quartered so
// that the blob always stays on the screen.
BlobPlace BlobPosition(const SineTable& sine, int k);

// Adds the blob to the screen at (row, column), saturating at 255.
void DrawBlob(std::span<uint8_t, kScreenPixels> screen, const BlobBytes& image, BlobPlace place);

// Darkens every pixel by 10, stopping at 0.
void DarkenScreen(std::span<uint8_t, kScreenPixels> screen);

// The blob scene's palette entry i as written to the DAC: red i/4, green i/16 and a blue that
// dips to 0 around i = 40 and rises to 61 at 255.
struct BlobColor {
  uint8_t red, green, blue;
};
BlobColor BlobPaletteEntry(int i);

}  // namespace zorvan::intro
