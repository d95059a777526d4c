#pragma once

#include <array>
#include <cstdint>

#include "machine/device.h"

namespace zorvan::machine {

class Machine;

// One DAC entry as the adapter holds it: three 6-bit intensities, 0..63.
struct DacColor {
  uint8_t red = 0;    // 0..63
  uint8_t green = 0;  // 0..63
  uint8_t blue = 0;   // 0..63
  friend bool operator==(const DacColor&, const DacColor&) = default;
};

// A colour as the host shows it, 8 bits per channel.
struct Rgb8 {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

using DacPalette = std::array<DacColor, 256>;
using RgbPalette = std::array<Rgb8, 256>;

// The VGA DAC: pixel mask 3C6h, read index 3C7h (a read returns the DAC state), write index 3C8h
// and data 3C9h. Each entry takes three data writes, red, green, blue; the DAC keeps only the low
// six bits of each (a byte of 64 shows as 0, 80 as 16), and after the third the index moves on
// to the next entry, wrapping from 255 to 0.
class VgaDac : public IoDevice {
 public:
  static constexpr uint16_t kPixelMaskPort = 0x3C6;
  static constexpr uint16_t kReadIndexPort = 0x3C7;
  static constexpr uint16_t kWriteIndexPort = 0x3C8;
  static constexpr uint16_t kDataPort = 0x3C9;

  explicit VgaDac(Machine& machine);

  uint8_t Read8(uint16_t port) override;
  void Write8(uint16_t port, uint8_t value) override;

  // What the BIOS loads when it sets a video mode: the 256-colour default palette for 13h, the
  // 64-colour palette of the 16-colour and text modes for every other mode.
  void LoadStandardPalette(uint8_t mode);

  const DacPalette& Entries() const { return entries_; }
  // The palette as the screen shows it, after the pixel mask, scaled to 8 bits per channel.
  RgbPalette PaletteRgb() const;
  // The 8-bit colour of a text attribute colour 0..15 in the text modes, through the attribute
  // controller's standard palette registers.
  Rgb8 TextColorRgb(uint8_t colour) const;

 private:
  DacPalette entries_{};
  uint8_t pixelMask_ = 0xFF;
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  uint8_t component_ = 0;     // 0..2: which of red, green, blue comes next
  bool lastWasRead_ = false;  // the DAC state bits read back from 3C7h
  DacColor pending_{};        // the entry being written, committed after the third byte
};

// The standard palettes, exposed so renderers and tests can compare against them.
const DacPalette& StandardPalette256();
const DacPalette& StandardPaletteText();
// The attribute controller's palette registers after a text mode set: colour c shows DAC entry
// kTextPaletteIndex[c] (0-5, 14h, 7, 38h-3Fh).
inline constexpr std::array<uint8_t, 16> kTextPaletteIndex = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

inline constexpr uint8_t SixBitTo8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace zorvan::machine
