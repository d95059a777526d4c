#include "machine/vga_dac.h"

namespace zorvan::machine {

VgaDac::VgaDac(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
