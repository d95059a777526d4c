#include "machine/vga_dac.h"

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

// The 64-colour palette of the text and 16-colour modes. Each entry's six bits are rgbRGB: the
// low three add two thirds of blue, green, red (42), the high three one third (21). So entry 14h
// is brown (42, 21, 0) and 38h-3Fh are the bright colours.
constexpr DacPalette MakeTextPalette() {
  DacPalette palette{};
  for (int i = 0; i < 64; ++i) {
    auto level = [i](int primaryBit, int secondaryBit) {
      return static_cast<uint8_t>(((i >> primaryBit) & 1) * 42 + ((i >> secondaryBit) & 1) * 21);
    };
    palette[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  return palette;
}

// One hue circle of 24 entries over five intensities v[0] (lowest) .. v[4] (highest): starting
// at blue, red rises, blue falls, green rises, red falls, blue rises and green falls again, each
// in four steps.
constexpr void FillHueCircle(DacPalette& palette, int first, const std::array<uint8_t, 5>& v) {
  for (int step = 0; step < 24; ++step) {
    const int phase = step / 4;
    const int k = step % 4;
    uint8_t r = 0, g = 0, b = 0;
    switch (phase) {
      case 0:
        r = v[k];
        g = v[0];
        b = v[4];
        break;
      case 1:
        r = v[4];
        g = v[0];
        b = v[4 - k];
        break;
      case 2:
        r = v[4];
        g = v[k];
        b = v[0];
        break;
      case 3:
        r = v[4 - k];
        g = v[4];
        b = v[0];
        break;
      case 4:
        r = v[0];
        g = v[4];
        b = v[k];
        break;
      default:
        r = v[0];
        g = v[4 - k];
        b = v[4];
        break;
    }
    palette[first + step] = {r, g, b};
  }
}

// The 256-colour default palette of mode 13h:
//   0-15    the 16 standard colours (entries 0-5, 14h, 7, 38h-3Fh of the text palette)
//   16-31   a grey ramp 0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63
//   32-247  nine hue circles of 24: three brightnesses (63, 28, 16), each at high, medium and low
//           saturation (intensity steps below)
//   248-255 black
constexpr DacPalette MakeStandardPalette256() {
  DacPalette palette{};
  constexpr DacPalette text = MakeTextPalette();
  for (int c = 0; c < 16; ++c) palette[c] = text[kTextPaletteIndex[c]];
  constexpr std::array<uint8_t, 16> grey = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = {grey[i], grey[i], grey[i]};
  constexpr std::array<std::array<uint8_t, 5>, 9> circles = {{
      {0, 16, 31, 47, 63},
      {31, 39, 47, 55, 63},
      {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},
      {14, 17, 21, 24, 28},
      {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},
      {8, 10, 12, 14, 16},
      {11, 12, 13, 15, 16},
  }};
  for (int c = 0; c < 9; ++c) FillHueCircle(palette, 32 + 24 * c, circles[c]);
  return palette;
}

constexpr DacPalette kTextPalette = MakeTextPalette();
constexpr DacPalette kPalette256 = MakeStandardPalette256();

}  // namespace

const DacPalette& StandardPalette256() { return kPalette256; }
const DacPalette& StandardPaletteText() { return kTextPalette; }

VgaDac::VgaDac(Machine& machine) {
  machine.Bus().Attach(*this, kPixelMaskPort, kDataPort);
  entries_ = kTextPalette;
}

uint8_t VgaDac::Read8(uint16_t port) {
  switch (port) {
    case kPixelMaskPort:
      return pixelMask_;
    case kReadIndexPort:
      return lastWasRead_ ? 0x03 : 0x00;
    case kWriteIndexPort:
      return writeIndex_;
    default: {
      const DacColor& entry = entries_[readIndex_];
      const uint8_t value = component_ == 0 ? entry.red : component_ == 1 ? entry.green : entry.blue;
      if (++component_ == 3) {
        component_ = 0;
        ++readIndex_;
      }
      return value;
    }
  }
}

void VgaDac::Write8(uint16_t port, uint8_t value) {
  switch (port) {
    case kPixelMaskPort:
      pixelMask_ = value;
      return;
    case kReadIndexPort:
      readIndex_ = value;
      component_ = 0;
      lastWasRead_ = true;
      return;
    case kWriteIndexPort:
      writeIndex_ = value;
      component_ = 0;
      lastWasRead_ = false;
      return;
    default: {
      // Only six bits reach the converters: 64 shows as 0, 80 as 16.
      const uint8_t sixBits = value & 0x3F;
      if (component_ == 0) pending_.red = sixBits;
      if (component_ == 1) pending_.green = sixBits;
      if (component_ == 2) pending_.blue = sixBits;
      if (++component_ == 3) {
        component_ = 0;
        entries_[writeIndex_++] = pending_;
      }
      return;
    }
  }
}

void VgaDac::LoadStandardPalette(uint8_t mode) {
  entries_ = (mode & 0x7F) == 0x13 ? kPalette256 : kTextPalette;
  pixelMask_ = 0xFF;
  writeIndex_ = 0;
  readIndex_ = 0;
  component_ = 0;
}

RgbPalette VgaDac::PaletteRgb() const {
  RgbPalette rgb{};
  for (int i = 0; i < 256; ++i) {
    const DacColor& entry = entries_[i & pixelMask_];
    rgb[i] = {SixBitTo8(entry.red), SixBitTo8(entry.green), SixBitTo8(entry.blue)};
  }
  return rgb;
}

Rgb8 VgaDac::TextColorRgb(uint8_t colour) const {
  const DacColor& entry = entries_[kTextPaletteIndex[colour & 0x0F] & pixelMask_];
  return {SixBitTo8(entry.red), SixBitTo8(entry.green), SixBitTo8(entry.blue)};
}

}  // namespace zorvan::machine
