// Feeds arbitrary bytes to the module loader as a file: whatever they are, the load must end with
// a result code, within the buffers, and a loaded song must hold well-formed packed rows.

#include "fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!zorvan::fuzz::LoadCase(data, size)) __builtin_trap();
  return 0;
}
