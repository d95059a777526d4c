/*
 * Draws the machine's current screen into a host pixel buffer. RenderDisplay sizes and blanks the
 * frame for the current mode, then passes it to RenderText or to the graphics renderer. Both work
 * from a palette copy taken at the start, so one frame shows one set of colours. ToRgbImage
 * repacks a finished frame into three bytes per pixel.
 */
#include "media/display_render.h"

#include "media/graphics_render.h"

namespace zorvan::frontend {

namespace {

constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;
constexpr int kCellHeight = 16;
constexpr machine::TimeNs kFrameNs = machine::kNsPerSecond / 70;

uint32_t Xrgb(const machine::Rgb8& c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

// The nine dots of one glyph row, bit 8 leftmost.
uint32_t NineDots(uint8_t row, uint8_t character) {
  const bool repeatLast = character >= 0xC0 && character <= 0xDF;
  // The eight font bits move up to make room for the ninth dot. Row 81h becomes 102h for an
  // ordinary character and 103h for C4h, so horizontal lines join across cells.
  return (uint32_t{row} << 1) | (repeatLast ? (row & 1u) : 0u);
}

void RenderText(machine::Machine& machine, const TextFont& font, DisplayFrame& frame,
                machine::TimeNs blinkTimeNs) {
  machine::Bios& bios = machine.BiosServices();
  const machine::Vga& vga = machine.Video();
  const machine::VideoModeInfo& mode = vga.Mode();
  const machine::RgbPalette palette = machine.Dac().PaletteRgb();
  uint32_t colors[16];
  // A text colour takes two steps: the attribute palette gives a DAC index, and the DAC palette
  // gives the colour. Colour 6, for example, goes through entry 14h.
  for (int c = 0; c < 16; ++c) colors[c] = Xrgb(palette[vga.TextColorDacIndex(static_cast<uint8_t>(c))]);
  const int64_t frameNumber = blinkTimeNs / kFrameNs;
  // Characters change phase every 16 frames and the cursor every 8. At frame 20 a blinking
  // character is hidden (20 / 16 is odd) while the cursor shows (20 / 8 is even).
  const bool blinkOn = (frameNumber / 16) % 2 == 0;
  const bool cursorOn = (frameNumber / 8) % 2 == 0;
  const machine::TextCursor cursor = vga.Cursor();
  const int columns = mode.columns;
  // Doubling the dots makes 40 columns of 18 pixels fill the same 720 as 80 columns of 9.
  const int dotWidth = columns <= 40 ? 2 : 1;
  const int cellWidth = 9 * dotWidth;
  const int rows = std::min<int>(mode.rows, kTextHeight / kCellHeight);
  for (int row = 0; row < rows; ++row) {
    // The width test keeps a cell from running past the end of its pixel row into the next one.
    for (int column = 0; column < columns && (column + 1) * cellWidth <= kTextWidth; ++column) {
      const uint32_t at = bios.TextCellAddress(row, column);
      const uint8_t character = machine.Memory().Read8(at);
      const uint8_t attribute = machine.Memory().Read8(at + 1);
      uint32_t foreground = colors[attribute & 0x0F];
      // With blinking on, bit 7 is kept out of the background: attribute 9Eh is colour 14 on
      // colour 1, blinking.
      const uint32_t background = colors[(attribute >> 4) & (vga.BlinkEnabled() ? 0x07 : 0x0F)];
      // The off phase hides the character by painting it in the background colour. The cursor is
      // drawn in the foreground colour, so it disappears from such a cell too.
      if (vga.BlinkEnabled() && (attribute & 0x80) && !blinkOn) foreground = background;
      const bool cursorHere = cursor.visible && cursorOn && cursor.row == row && cursor.column == column;
      for (int line = 0; line < kCellHeight; ++line) {
        uint32_t dots = NineDots(font.glyphs[character][line], character);
        // The cursor replaces the glyph's dots with a solid bar instead of inverting them.
        if (cursorHere && line >= cursor.firstLine && line <= cursor.lastLine) dots = 0x1FF;
        uint32_t* out =
            &frame.pixels[static_cast<size_t>(row * kCellHeight + line) * kTextWidth + column * cellWidth];
        for (int dot = 0; dot < 9; ++dot) {
          const uint32_t color = (dots >> (8 - dot)) & 1 ? foreground : background;
          for (int repeat = 0; repeat < dotWidth; ++repeat) *out++ = color;
        }
      }
    }
  }
}

}  // namespace

void RenderDisplay(machine::Machine& machine, const TextFont& font, DisplayFrame& frame) {
  RenderDisplay(machine, font, frame, machine.Now());
}

void RenderDisplay(machine::Machine& machine, const TextFont& font, DisplayFrame& frame,
                   machine::TimeNs blinkTimeNs) {
  const machine::VideoModeInfo& mode = machine.Video().Mode();
  const int width = mode.text ? kTextWidth : kGraphicsWidth;
  const int height = mode.text ? kTextHeight : kGraphicsHeight;
  frame.width = width;
  frame.height = height;
  // Every pixel is reset, since a reused frame may still hold an earlier picture.
  frame.pixels.assign(static_cast<size_t>(width) * height, 0);
  if (mode.text) {
    RenderText(machine, font, frame, blinkTimeNs);
    return;
  }
  const auto pixels = machine.Memory().View(kGraphicsMemory, kGraphicsWidth * kGraphicsHeight);
  RenderGraphicsXrgb(pixels, machine.Dac().PaletteRgb(), frame.pixels.data(), width);
}

RgbImage ToRgbImage(const DisplayFrame& frame) {
  RgbImage image{frame.width, frame.height, {}};
  image.pixels.reserve(frame.pixels.size() * 3);
  for (uint32_t p : frame.pixels) {
    image.pixels.push_back(static_cast<uint8_t>(p >> 16));
    image.pixels.push_back(static_cast<uint8_t>(p >> 8));
    image.pixels.push_back(static_cast<uint8_t>(p));
  }
  return image;
}

}  // namespace zorvan::frontend
