/*
 * Turns the palette indexes of the graphics screen into host colours, either as an RGB image of
 * its own or into a buffer the caller owns. In both forms, pixels missing from a short input come
 * out black.
 */
#include "media/graphics_render.h"

#include <algorithm>
#include <array>

namespace zorvan::frontend {

RgbImage RenderGraphicsScreen(std::span<const uint8_t> pixels, const machine::RgbPalette& palette) {
  RgbImage image{kGraphicsWidth, kGraphicsHeight, {}};
  image.pixels.resize(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight * 3);
  const size_t count = std::min(pixels.size(), static_cast<size_t>(kGraphicsWidth * kGraphicsHeight));
  for (size_t i = 0; i < count; ++i) {
    const machine::Rgb8& colour = palette[pixels[i]];
    image.pixels[i * 3 + 0] = colour.red;
    image.pixels[i * 3 + 1] = colour.green;
    image.pixels[i * 3 + 2] = colour.blue;
  }
  return image;
}

void RenderGraphicsXrgb(std::span<const uint8_t> pixels, const machine::RgbPalette& palette, uint32_t* out,
                        int pitch) {
  // Packing the 256 colours once leaves a plain table lookup for each of the 64000 pixels.
  std::array<uint32_t, 256> xrgb{};
  for (int i = 0; i < 256; ++i) {
    xrgb[i] = (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) | palette[i].blue;
  }
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kGraphicsWidth + x;
      // The pitch counts pixels, not bytes: with a pitch of 512, row 1 reads from index 320 and
      // writes from 512, leaving the padding untouched.
      out[static_cast<size_t>(y) * pitch + x] = i < pixels.size() ? xrgb[pixels[i]] : 0;
    }
  }
}

}  // namespace zorvan::frontend
