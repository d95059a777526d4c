#pragma once

namespace zorvan::machine {

class Machine;

// The two 8237 DMA controllers: 8-bit channels 0-3, 16-bit channels 4-7.
class DmaController {
 public:
  explicit DmaController(Machine& machine);
};

}  // namespace zorvan::machine
