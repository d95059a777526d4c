#pragma once

namespace zorvan::machine {

class Machine;

// The keyboard controller's data port 60h and the BIOS key buffer it feeds.
class KeyboardController {
 public:
  explicit KeyboardController(Machine& machine);
};

}  // namespace zorvan::machine
