#pragma once

#include <array>
#include <cstdint>

namespace zorvan::machine {

class Machine;

// One DAC entry as the adapter shows it: 6 bits per component.
struct DacColor {
  uint8_t red = 0;    // 0..63
  uint8_t green = 0;  // 0..63
  uint8_t blue = 0;   // 0..63
  friend constexpr bool operator==(DacColor, DacColor) = default;
};

// The VGA DAC: write index 3C8h, data 3C9h (three 6-bit writes per entry), read index 3C7h, and
// the standard palettes a mode set loads.
class VgaDac {
 public:
  explicit VgaDac(Machine& machine);

  // What the BIOS loads on a mode set: the 64 colours of the 16-colour modes for text modes,
  // the 256-colour default for mode 13h.
  void LoadStandardPalette(uint8_t mode);
  DacColor Entry(uint8_t index) const { return entries_[index]; }

 private:
  std::array<DacColor, 256> entries_{};
};

}  // namespace zorvan::machine
