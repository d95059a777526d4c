#pragma once

namespace zorvan::machine {

class Machine;

// The VGA input status register at 3DAh (3BAh in mode 7): vertical retrace at 70 Hz on the virtual clock, bit 3 set during retrace.
class VgaStatus {
 public:
  explicit VgaStatus(Machine& machine);
};

}  // namespace zorvan::machine
