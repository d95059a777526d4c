#include "intro/debugger_screen.h"

#include <string_view>

namespace zorvan::intro {

namespace {

// The window's characters, one row of 80 columns per line, with the code page 437 glyphs written
// as the Unicode characters they show; the build turns them back into bytes.
constexpr std::u8string_view kRows[kScreenRows] = {
    u8"  ≡  File  Edit  View  Run  Breakpoints  Data  Options  Window  Help       READ ",
    u8"╔═[■]═CPU 80486═══════════════════════════════════════════════╤═══════1════[↕]═ ",
    u8"║  cs:530a 06             push   ex                           ▲  ax 0000   │c=0 ",
    u8"║  cs:5394 5E             pop    si                           ▒  bx 0000   │z=0 ",
    u8"║  cs:539C B9FFFF         mov    cx,FFFF                      ▒  cx 0000   │s=0 ",
    u8"║  cs:5396 B05C           mov    al,5C                        ▒  dx 0000   │o=0 ",
    u8"║  cs:5397 740D           je     5325                         ▒  si 0000   │p=0 ",
    u8"║  cs:5398 7213           jb     5325                         ▒  di 0000   │a=0 ",
    u8"║  cs:5399 7213           jb     5325                         ▒  bp 0000   │i=1 ",
    u8"║  cs:540E 7213           jb     5325                         ▒  sp 4000   │d=0 ",
    u8"║  cs:540A 26803D00       cmp    es:byte ptr [di],00          ▒  ds 514A   │    ",
    u8"║  cs:5402 B9FFFF         mov    cx,FFFF                      ▒  es 514A   │    ",
    u8"║  cs:5403 CD21           int    21                           ▒  ss 6239   │    ",
    u8"║  cs:540D 740D           je     5325                         ▒  cs 515A   │    ",
    u8"║  cs:5405 CD21           int    21                           ▒  ip 528F   │    ",
    u8"║  cs:5406 740D           je     5325                         ■            │    ",
    u8"║  cs:5407 5E             pop    si                           ▼            │    ",
    u8"╟◄■▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒►┼────────────┴─── ",
    u8"║  ds:0000 CD 20 00 A0 00 9A F0 FE ═  á Ü≡■                   │  ss:4002 0F20   ",
    u8"║  ds:0008 1D F0 E4 01 40 1E AE 01 ↔≡Σ☺@▲«☺                   │  ss:4000 0F20   ",
    u8"║  ds:0010 40 1E 80 02 9B 18 09 0A @▲Ç☻¢↑                     │  ss:4000 0f20   ",
    u8"║  ds:0018 01 01 01 00 02 FF FF FF ☺☺☺ ☻                      │  ss:3FFC 0F20   ",
    u8"║  ds:0020 FF FF FF FF FF FF FF FF                            │  ss:3FFA►FF20   ",
    u8"╚═════════════════════════════════════════════════════════════╧═══════════════─ ",
    u8"F1-Help F2-Bkpt F3-Mod F4-Here F5-Zoom F6-Next F7-Trace F8-Step F9-Run F10-Menu ",
};

// The code page 437 bytes of the glyphs above that are not plain ASCII.
struct Glyph {
  char32_t codePoint;
  uint8_t byte;
};
constexpr Glyph kGlyphs[] = {
    {U'☺', 0x01}, {U'☻', 0x02}, {U'►', 0x10}, {U'◄', 0x11}, {U'↕', 0x12}, {U'↑', 0x18},
    {U'↔', 0x1D}, {U'▲', 0x1E}, {U'▼', 0x1F}, {U'Ç', 0x80}, {U'Ü', 0x9A}, {U'¢', 0x9B},
    {U'á', 0xA0}, {U'«', 0xAE}, {U'▒', 0xB1}, {U'│', 0xB3}, {U'┴', 0xC1}, {U'─', 0xC4},
    {U'┼', 0xC5}, {U'╟', 0xC7}, {U'╚', 0xC8}, {U'╔', 0xC9}, {U'═', 0xCD}, {U'╧', 0xCF},
    {U'╤', 0xD1}, {U'║', 0xBA}, {U'Σ', 0xE4}, {U'≡', 0xF0}, {U'■', 0xFE},
};

// Attribute ranges, applied in order so that later ranges override earlier ones:
// rows first..last, columns first..last (1-based, inclusive), attribute.
struct AttrRange {
  uint8_t firstRow, lastRow, firstColumn, lastColumn, attr;
};
constexpr AttrRange kAttrRanges[] = {
    // Menu bar: black on grey, red hot letters, the READ box white on green.
    {1, 1, 1, 79, 0x70},
    {1, 1, 3, 6, 0x74},
    {1, 1, 12, 12, 0x74},
    {1, 1, 18, 18, 0x74},
    {1, 1, 24, 24, 0x74},
    {1, 1, 29, 29, 0x74},
    {1, 1, 42, 42, 0x74},
    {1, 1, 48, 48, 0x74},
    {1, 1, 57, 57, 0x74},
    {1, 1, 65, 65, 0x74},
    {1, 1, 76, 79, 0x2F},
    // Window title line.
    {2, 2, 1, 1, 0x3F},
    {2, 2, 2, 62, 0x30},
    {2, 2, 63, 76, 0x3F},
    {2, 2, 77, 77, 0x3A},
    {2, 2, 78, 79, 0x3F},
    // Code pane, its scroll bar, the registers and the flags.
    {3, 17, 1, 3, 0x3F},
    {3, 17, 4, 62, 0x30},
    {3, 3, 63, 63, 0x13},
    {16, 17, 63, 63, 0x13},
    {4, 15, 63, 63, 0x31},
    {3, 3, 64, 65, 0x33},
    {4, 15, 64, 65, 0x31},
    {3, 17, 66, 75, 0x30},
    {15, 15, 66, 67, 0x3F},
    {16, 17, 64, 75, 0x33},
    {3, 17, 76, 76, 0x3F},
    {3, 10, 77, 79, 0x30},
    {11, 17, 77, 79, 0x3F},
    // The pane divider with its horizontal scroll bar.
    {18, 18, 1, 1, 0x3F},
    {18, 18, 2, 3, 0x13},
    {18, 18, 4, 61, 0x31},
    {18, 18, 62, 62, 0x13},
    {18, 18, 63, 79, 0x3F},
    // Data pane and stack pane.
    {19, 23, 1, 3, 0x3F},
    {19, 23, 4, 62, 0x30},
    {19, 23, 63, 65, 0x3F},
    {19, 23, 66, 79, 0x30},
    // Bottom frame.
    {24, 24, 1, 78, 0x3F},
    {24, 24, 79, 79, 0x3A},
    // Function key line: black on grey, red key names.
    {25, 25, 1, 79, 0x70},
    {25, 25, 1, 2, 0x74},
    {25, 25, 9, 10, 0x74},
    {25, 25, 17, 18, 0x74},
    {25, 25, 24, 25, 0x74},
    {25, 25, 32, 33, 0x74},
    {25, 25, 40, 41, 0x74},
    {25, 25, 48, 49, 0x74},
    {25, 25, 57, 58, 0x74},
    {25, 25, 65, 66, 0x74},
    {25, 25, 72, 74, 0x74},
    // The last column is white on black on every row.
    {1, 25, 80, 80, 0x0F},
};

constexpr int GlyphByte(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.codePoint == codePoint) return glyph.byte;
  }
  return -1;
}

struct BuiltScreen {
  ScreenImage image{};
  bool complete = true;  // every row decoded to exactly 80 known glyphs, every cell coloured
};

// Decodes one UTF-8 row into the character bytes of a screen row.
constexpr bool FillRow(ScreenImage& image, int row, std::u8string_view text) {
  int column = 1;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      codePoint = (codePoint << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    }
    i += length;
    const int byte = GlyphByte(codePoint);
    if (byte < 0 || column > kScreenColumns) return false;
    image[CellCharOffset(column, row)] = static_cast<uint8_t>(byte);
    ++column;
  }
  return column == kScreenColumns + 1;
}

constexpr BuiltScreen BuildDebuggerScreen() {
  BuiltScreen built;
  for (int row = 1; row <= kScreenRows; ++row) {
    built.complete = FillRow(built.image, row, kRows[row - 1]) && built.complete;
  }
  for (const AttrRange& range : kAttrRanges) {
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
      for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        built.image[CellAttrOffset(column, row)] = range.attr;
      }
    }
  }
  // Every cell must be covered by some range.
  for (size_t cell = 1; cell < built.image.size(); cell += 2) {
    if (built.image[cell] == 0) built.complete = false;
  }
  return built;
}

constexpr BuiltScreen kBuilt = BuildDebuggerScreen();
static_assert(kBuilt.complete, "every debugger row must be 80 known glyphs and every cell coloured");

}  // namespace

constinit const ScreenImage DebuggerScreen = kBuilt.image;

}  // namespace zorvan::intro
