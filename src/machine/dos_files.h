#pragma once

namespace zorvan::machine {

class Machine;

// DOS file services on host files, with DOS error codes.
class DosFiles {
 public:
  explicit DosFiles(Machine& machine);
};

}  // namespace zorvan::machine
