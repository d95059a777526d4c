#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "machine/machine_config.h"

namespace zorvan::play {

// Loads each file on a fresh machine built from `config` and prints what was loaded as
// "key: value" lines, one block per file. Returns 0 when every file loaded, 1 when any failed.
int PrintModuleInfo(const std::vector<std::string>& files, const machine::MachineConfig& config,
                    std::ostream& out);

}  // namespace zorvan::play
