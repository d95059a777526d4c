#pragma once

namespace zorvan::machine {

class Machine;

// The VGA DAC: write index 3C8h, data 3C9h (three 6-bit writes per entry), read index 3C7h, and the standard palettes a mode set loads.
class VgaDac {
 public:
  explicit VgaDac(Machine& machine);
};

}  // namespace zorvan::machine
