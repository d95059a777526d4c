#pragma once

#include <cstdint>
#include <span>

#include "machine/vga_dac.h"
#include "media/rgb_image.h"

namespace zorvan::frontend {

inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr uint32_t kGraphicsMemory = 0xA0000;

// The 320x200 screen of mode 13h through the DAC's current colours, 320x200 RGB.
RgbImage RenderGraphicsScreen(std::span<const uint8_t> pixels, const machine::RgbPalette& palette);

// The same into a 32-bit XRGB buffer (what a streaming window texture takes), `pitch` pixels a
// row.
void RenderGraphicsXrgb(std::span<const uint8_t> pixels, const machine::RgbPalette& palette, uint32_t* out,
                        int pitch);

}  // namespace zorvan::frontend
