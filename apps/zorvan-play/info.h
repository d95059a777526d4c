#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "options.h"

namespace zorvan::play {

// Loads each file on a fresh machine built from the options and prints what was loaded: "key:
// value" lines, one block per file, or with `json` one JSON object per file per line (the same
// fields plus the instruments, their samples and the order table). The duration is one pass from
// the start order. Returns 0 when every file loaded, 1 when any failed.
int PrintModuleInfo(const PlayOptions& options, bool json, std::ostream& out);

}  // namespace zorvan::play
