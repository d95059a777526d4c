#include "machine/pit.h"

namespace zorvan::machine {

Pit::Pit(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
