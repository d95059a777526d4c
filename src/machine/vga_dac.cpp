#include "machine/vga_dac.h"

namespace zorvan::machine {

namespace {

// Entry i of the 64-colour palette: bits 2/1/0 give two thirds of red/green/blue, bits 5/4/3
// one third each (42 and 21 of 63).
constexpr DacColor SixtyFourColorEntry(int i) {
  const auto component = [i](int high, int low) {
    return static_cast<uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
  };
  return {component(2, 5), component(1, 4), component(0, 3)};
}

// The 16 text colours as RGB: dark colours at 42, bright ones add 21, brown's green is halved.
constexpr DacColor SixteenColorEntry(int i) {
  const uint8_t bright = (i & 8) ? 21 : 0;
  DacColor color{static_cast<uint8_t>(((i >> 2) & 1) * 42 + bright),
                 static_cast<uint8_t>(((i >> 1) & 1) * 42 + bright),
                 static_cast<uint8_t>((i & 1) * 42 + bright)};
  if (i == 6) color.green = 21;
  return color;
}

}  // namespace

VgaDac::VgaDac(Machine& machine) {
  (void)machine;
  LoadStandardPalette(3);
}

void VgaDac::LoadStandardPalette(uint8_t mode) {
  entries_.fill({});
  if (mode == 0x13) {
    for (int i = 0; i < 16; ++i) entries_[i] = SixteenColorEntry(i);
    return;
  }
  for (int i = 0; i < 64; ++i) entries_[i] = SixtyFourColorEntry(i);
}

}  // namespace zorvan::machine
