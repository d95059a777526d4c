#include "machine/dos_memory.h"

namespace zorvan::machine {

DosMemory::DosMemory(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
