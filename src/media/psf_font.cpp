/*
 * Converts a PSF console font into 256 glyphs of 8x16 dots in code page 437 order. ReadHeader
 * reduces either format version to one Layout and rejects unsuitable sizes. ReadUnicodeTable then
 * maps characters to glyph numbers, and ParsePsfFont looks up each code in that map. The glyph
 * copy does no bounds checks of its own against the data and relies on ReadHeader having accepted
 * the layout.
 */
#include "media/psf_font.h"

#include <map>

#include "media/cp437.h"

namespace zorvan::frontend {

namespace {

constexpr int kGlyphHeight = 16;

// The caller must make sure four bytes exist at this offset. The casts to uint8_t stop a byte of
// 80h or more from being sign-extended where char is signed.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

struct Layout {
  size_t glyphStart = 0;
  size_t glyphCount = 0;
  size_t bytesPerGlyph = 0;
  size_t tableStart = 0;
  bool hasTable = false;
  bool utf8Table = false;  // version 2 tables are UTF-8, version 1 tables 16-bit words
};

std::optional<Layout> ReadHeader(const std::string& b) {
  Layout layout;
  if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0x36 && static_cast<uint8_t>(b[1]) == 0x04) {
    const auto mode = static_cast<uint8_t>(b[2]);
    // A version 1 header is four bytes, with the mode in the third and the glyph size in the
    // fourth. Mode 3 means 512 glyphs followed by a table.
    layout = {4, (mode & 0x01) ? 512u : 256u, static_cast<uint8_t>(b[3]), 0, (mode & 0x06) != 0, false};
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572u) {
    layout.glyphStart = Le32(b, 8);
    layout.glyphCount = Le32(b, 16);
    layout.bytesPerGlyph = Le32(b, 20);
    layout.hasTable = (Le32(b, 12) & 1) != 0;
    layout.utf8Table = true;
    // A width of 8 means one byte per row, which the glyph copy depends on.
    if (Le32(b, 24) != kGlyphHeight || Le32(b, 28) != 8) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (layout.bytesPerGlyph != kGlyphHeight || layout.glyphCount == 0 || layout.glyphCount > 4096) {
    return std::nullopt;
  }
  layout.tableStart = layout.glyphStart + layout.glyphCount * layout.bytesPerGlyph;
  // The whole glyph area has to be present: 256 glyphs after a version 1 header need 4 + 4096 =
  // 4100 bytes. A table start exactly at the end is accepted and simply yields no entries.
  if (layout.tableStart > b.size()) return std::nullopt;
  return layout;
}

// Unicode -> glyph from the table after the glyphs; each glyph's entry ends with FFFFh (0xFF in
// UTF-8 tables), and sequences after FFFEh (0xFE) are combinations this font user ignores.
std::map<char32_t, size_t> ReadUnicodeTable(const std::string& b, const Layout& layout) {
  std::map<char32_t, size_t> map;
  size_t at = layout.tableStart;
  for (size_t glyph = 0; glyph < layout.glyphCount && at < b.size(); ++glyph) {
    bool inSequence = false;
    while (at < b.size()) {
      char32_t c = 0;
      if (!layout.utf8Table) {
        if (at + 2 > b.size()) return map;
        c = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
        at += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE) {
          // The flag stays set up to the glyph's terminator, so the parts of a combination are not
          // entered as characters of their own.
          inSequence = true;
          continue;
        }
      } else {
        const auto lead = static_cast<uint8_t>(b[at]);
        if (lead == 0xFF) {
          ++at;
          break;
        }
        if (lead == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        // The lead byte gives the number of continuation bytes, each adding six bits. E2h 94h 80h
        // has two: the lead leaves 2, then 94h, then 2500h.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        c = lead & (extra == 0 ? 0x7F : (0x3F >> extra));
        ++at;
        for (int i = 0; i < extra && at < b.size(); ++i, ++at)
          c = (c << 6) | (static_cast<uint8_t>(b[at]) & 0x3F);
      }
      // When several glyphs claim a character, emplace keeps the first.
      if (!inSequence) map.emplace(c, glyph);
    }
  }
  return map;
}

}  // namespace

std::optional<TextFont> ParsePsfFont(const std::string& bytes) {
  const std::optional<Layout> layout = ReadHeader(bytes);
  if (!layout) return std::nullopt;
  std::map<char32_t, size_t> unicode;
  if (layout->hasTable) unicode = ReadUnicodeTable(bytes, *layout);
  TextFont font;
  for (int code = 0; code < 256; ++code) {
    // Without a table, or when it lacks the character, the code itself serves as the glyph number.
    size_t glyph = static_cast<size_t>(code);
    if (const auto found = unicode.find(Cp437ToUnicode(static_cast<uint8_t>(code))); found != unicode.end()) {
      glyph = found->second;
    }
    // A font with fewer glyphs leaves this code's rows as TextFont initialised them.
    if (glyph >= layout->glyphCount) continue;
    const size_t start = layout->glyphStart + glyph * kGlyphHeight;
    for (int row = 0; row < kGlyphHeight; ++row)
      font.glyphs[code][row] = static_cast<uint8_t>(bytes[start + row]);
  }
  return font;
}

}  // namespace zorvan::frontend
