#include "machine/vga_status.h"

namespace zorvan::machine {

VgaStatus::VgaStatus(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
