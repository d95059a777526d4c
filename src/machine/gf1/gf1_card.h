#pragma once

namespace zorvan::machine {

class Machine;

// The GF1 wavetable card: registers, on-board DRAM, 32 voices, volume ramps, timers, IRQ/DMA.
class Gf1Card {
 public:
  explicit Gf1Card(Machine& machine);
};

}  // namespace zorvan::machine
