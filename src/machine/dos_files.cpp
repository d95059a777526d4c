#include "machine/dos_files.h"

namespace zorvan::machine {

DosFiles::DosFiles(Machine& machine) { (void)machine; }

}  // namespace zorvan::machine
