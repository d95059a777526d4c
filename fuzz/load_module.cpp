// Feeds arbitrary bytes to the module loader as a file: whatever they are, the load must end with
// a result code, within the buffers, and a loaded song must hold well-formed packed rows.

#include <cstddef>
#include <cstdint>

#include "load_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorvan::fuzz::LoadInput("zorvan-fuzz", data, size);
  return 0;
}
