#include "machine/vga.h"

namespace zorvan::machine {

Vga::Vga(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
