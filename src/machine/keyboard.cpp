#include "machine/keyboard.h"

namespace zorvan::machine {

KeyboardController::KeyboardController(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
