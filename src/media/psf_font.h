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

inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Loads a PSF (version 1 or 2, gzip-compressed or plain) 8x16 font and arranges its glyphs by
// code page 437 through the font's Unicode table (glyph order where it has none). Nothing on a
// missing, short or malformed file, or a font of another size.
std::optional<TextFont> LoadPsfFont(const std::string& path);
// The same from the bytes of an uncompressed PSF file.
std::optional<TextFont> ParsePsfFont(const std::string& bytes);

}  // namespace zorvan::frontend
