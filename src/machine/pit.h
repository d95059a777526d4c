#pragma once

namespace zorvan::machine {

class Machine;

// The 8254 programmable interval timer (channel 0 drives IRQ 0).
class Pit {
 public:
  explicit Pit(Machine& machine);
};

}  // namespace zorvan::machine
