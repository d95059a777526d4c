#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zorvan::frontend {

// An 8x16 console font with its glyphs in code page 437 order: glyph rows top to bottom, the
// leftmost dot in bit 7.
struct TextFont {
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};

// Arranges the glyphs of the bytes of an uncompressed PSF (version 1 or 2) 8x16 font by code
// page 437 through the font's Unicode table (glyph order where it has none). Nothing on short or
// malformed bytes, or a font of another size.
std::optional<TextFont> ParsePsfFont(const std::string& bytes);

}  // namespace zorvan::frontend
