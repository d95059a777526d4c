// The loader fed bytes shaped into a FAR; see format_shapers.h.

#include "format_shapers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!zorvan::fuzz::ShapedLoadCase("load_far", data, size)) __builtin_trap();
  return 0;
}
