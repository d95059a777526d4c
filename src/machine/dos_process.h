#pragma once

namespace zorvan::machine {

class Machine;

// The program's prefix segment and its DOS environment block.
class DosProcess {
 public:
  explicit DosProcess(Machine& machine);
};

}  // namespace zorvan::machine
