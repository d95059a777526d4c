// Feeds arbitrary bytes to the module loader as a file and, when they load, plays them as a
// program would: whatever the song holds, playback must stay within its tables and the card's
// memory and keep the machine's time moving.

#include "fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!zorvan::fuzz::PlayCase(data, size)) __builtin_trap();
  return 0;
}
