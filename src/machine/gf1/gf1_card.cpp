#include "machine/gf1/gf1_card.h"

namespace zorvan::machine {

Gf1Card::Gf1Card(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
