#pragma once

namespace zorvan::machine {

class Machine;

// The VGA adapter: text modes 3, 1 and 7, mode 13h, the DAC and the input status register.
class Vga {
 public:
  explicit Vga(Machine& machine);
};

}  // namespace zorvan::machine
