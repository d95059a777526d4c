#include "hosts/terminal_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/cp437.h"
#include "media/graphics_render.h"

namespace zorvan::frontend {

namespace {

constexpr machine::TimeNs kFrameNs = machine::kNsPerSecond / 70;
constexpr char32_t kUpperHalfBlock = U'\u2580';

uint32_t Rgb(const machine::Rgb8& c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

void TextCells(machine::Machine& machine, TerminalSize size, machine::TimeNs blinkTimeNs,
               std::vector<TerminalCell>& cells) {
  machine::Bios& bios = machine.BiosServices();
  const machine::Vga& vga = machine.Video();
  const machine::VideoModeInfo& mode = vga.Mode();
  const machine::RgbPalette palette = machine.Dac().PaletteRgb();
  uint32_t colors[16];
  for (int c = 0; c < 16; ++c) colors[c] = Rgb(palette[vga.TextColorDacIndex(static_cast<uint8_t>(c))]);
  const bool blinkOn = (blinkTimeNs / kFrameNs / 16) % 2 == 0;
  const int columns = mode.columns;
  const int rows = mode.rows;
  // Centred when the terminal is large enough, else every cell sampled from the nearest one.
  const int shownColumns = std::min(columns, size.columns);
  const int shownRows = std::min(rows, size.rows);
  const int left = (size.columns - shownColumns) / 2;
  const int top = (size.rows - shownRows) / 2;
  for (int y = 0; y < shownRows; ++y) {
    const int row = y * rows / shownRows;
    for (int x = 0; x < shownColumns; ++x) {
      const int column = x * columns / shownColumns;
      const uint32_t at = bios.TextCellAddress(row, column);
      const uint8_t character = machine.Memory().Read8(at);
      const uint8_t attribute = machine.Memory().Read8(at + 1);
      TerminalCell& cell = cells[static_cast<size_t>(top + y) * size.columns + left + x];
      cell.background = colors[(attribute >> 4) & (vga.BlinkEnabled() ? 0x07 : 0x0F)];
      cell.foreground = colors[attribute & 0x0F];
      if (vga.BlinkEnabled() && (attribute & 0x80) && !blinkOn) cell.foreground = cell.background;
      cell.glyph = Cp437ToUnicode(character);
      // A blank cell shows its background alone, whatever the foreground.
      if (cell.glyph == U' ' || cell.foreground == cell.background) {
        cell.glyph = U' ';
        cell.foreground = cell.background;
      }
    }
  }
}

void GraphicsCells(machine::Machine& machine, TerminalSize size, std::vector<TerminalCell>& cells) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight);
  RenderGraphicsXrgb(machine.Memory().View(kGraphicsMemory, kGraphicsWidth * kGraphicsHeight),
                     machine.Dac().PaletteRgb(), pixels.data(), kGraphicsWidth);
  // 4:3 with cells twice as tall as wide: the width is 8/3 of the height in cells.
  const int height = std::max(1, std::min(size.rows, size.columns * 3 / 8));
  const int width = std::max(1, std::min(size.columns, height * 8 / 3));
  const int left = (size.columns - width) / 2;
  const int top = (size.rows - height) / 2;
  for (int y = 0; y < height; ++y) {
    const size_t upper = static_cast<size_t>((2 * y) * kGraphicsHeight / (2 * height)) * kGraphicsWidth;
    const size_t lower = static_cast<size_t>((2 * y + 1) * kGraphicsHeight / (2 * height)) * kGraphicsWidth;
    for (int x = 0; x < width; ++x) {
      const int column = x * kGraphicsWidth / width;
      TerminalCell& cell = cells[static_cast<size_t>(top + y) * size.columns + left + x];
      cell.foreground = pixels[upper + column];
      cell.background = pixels[lower + column];
      cell.glyph = cell.foreground == cell.background ? U' ' : kUpperHalfBlock;
    }
  }
}

void AppendNumber(std::string& out, int value) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", value);
  out.append(text, static_cast<size_t>(length));
}

void AppendRgb(std::string& out, uint32_t rgb) {
  AppendNumber(out, static_cast<int>((rgb >> 16) & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>(rgb & 0xFF));
}

}  // namespace

TerminalColors TerminalColorsFromEnvironment(const char* colorterm) {
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return TerminalColors::kTrueColor;
  }
  return TerminalColors::k256;
}

std::vector<TerminalCell> TerminalCells(machine::Machine& machine, TerminalSize size,
                                        machine::TimeNs blinkTimeNs) {
  size.columns = std::max(size.columns, 1);
  size.rows = std::max(size.rows, 1);
  std::vector<TerminalCell> cells(static_cast<size_t>(size.columns) * size.rows);
  if (machine.Video().Mode().text) {
    TextCells(machine, size, blinkTimeNs, cells);
  } else {
    GraphicsCells(machine, size, cells);
  }
  return cells;
}

int Xterm256Index(uint32_t rgb) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int channel[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  int cube = 16;
  int cubeError = 0;
  for (int c = 0; c < 3; ++c) {
    int best = 0;
    for (int level = 1; level < 6; ++level) {
      if (std::abs(kLevels[level] - channel[c]) < std::abs(kLevels[best] - channel[c])) best = level;
    }
    cube += best * (c == 0 ? 36 : c == 1 ? 6 : 1);
    cubeError += (kLevels[best] - channel[c]) * (kLevels[best] - channel[c]);
  }
  // The grey ramp runs 8, 18, ..., 238.
  const int mean = (channel[0] + channel[1] + channel[2]) / 3;
  const int step = std::clamp((mean - 3) / 10, 0, 23);
  const int grey = 8 + 10 * step;
  int greyError = 0;
  for (int c = 0; c < 3; ++c) greyError += (grey - channel[c]) * (grey - channel[c]);
  return greyError < cubeError ? 232 + step : cube;
}

void TerminalScreen::AppendColors(const TerminalCell& cell, std::string& out) {
  const bool foreground = !colorsKnown_ || cell.foreground != foreground_;
  const bool background = !colorsKnown_ || cell.background != background_;
  if (!foreground && !background) return;
  // One colour: 38 (foreground) or 48 (background), then ";2;r;g;b" or ";5;index".
  const auto color = [&](char layer, uint32_t rgb) {
    out += layer;
    out += '8';
    if (colors_ == TerminalColors::kTrueColor) {
      out += ";2;";
      AppendRgb(out, rgb);
    } else {
      out += ";5;";
      AppendNumber(out, Xterm256Index(rgb));
    }
  };
  out += "\x1b[";
  if (foreground) color('3', cell.foreground);
  if (background) {
    if (foreground) out += ';';
    color('4', cell.background);
  }
  out += 'm';
  foreground_ = cell.foreground;
  background_ = cell.background;
  colorsKnown_ = true;
}

void TerminalScreen::Update(const std::vector<TerminalCell>& cells, TerminalSize size, std::string& out) {
  if (cells.size() != static_cast<size_t>(size.columns) * size.rows) return;
  if (size != shownSize_ || shown_.size() != cells.size()) {
    // Everything is drawn again; cells never drawn count as different from every cell.
    shown_.assign(cells.size(), TerminalCell{U'\0', 0, 0});
    shownSize_ = size;
  }
  int cursorRow = -1;
  int cursorColumn = -1;
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      const size_t at = static_cast<size_t>(row) * size.columns + column;
      if (cells[at] == shown_[at]) continue;
      if (row != cursorRow || column != cursorColumn) {
        out += "\x1b[";
        AppendNumber(out, row + 1);
        out += ';';
        AppendNumber(out, column + 1);
        out += 'H';
      }
      AppendColors(cells[at], out);
      AppendUtf8(out, cells[at].glyph);
      shown_[at] = cells[at];
      cursorRow = row;
      // After the last column the terminal's cursor waits to wrap: place it again next time.
      cursorColumn = column + 1 < size.columns ? column + 1 : -1;
    }
  }
}

std::string TerminalTakeOver() { return "\x1b[?25l\x1b[0m\x1b[2J"; }

std::string TerminalGiveBack(int rows) {
  std::string out = "\x1b[0m\x1b[";
  AppendNumber(out, std::max(rows, 1));
  out += ";1H\r\n\x1b[?25h";
  return out;
}

}  // namespace zorvan::frontend
