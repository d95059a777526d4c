#include "machine/dos_process.h"

namespace zorvan::machine {

DosProcess::DosProcess(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
