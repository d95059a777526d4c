#include "machine/bios.h"

namespace zorvan::machine {

Bios::Bios(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
