#pragma once

namespace zorvan::machine {

class Machine;

// The BIOS: its data area at 0040:0000, video services and key services.
class Bios {
 public:
  explicit Bios(Machine& machine);
};

}  // namespace zorvan::machine
