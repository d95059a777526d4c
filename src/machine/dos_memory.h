#pragma once

namespace zorvan::machine {

class Machine;

// DOS conventional memory: paragraphs, blocks with owners, allocate, resize, free.
class DosMemory {
 public:
  explicit DosMemory(Machine& machine);
};

}  // namespace zorvan::machine
