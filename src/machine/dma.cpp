#include "machine/dma.h"

namespace zorvan::machine {

DmaController::DmaController(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
