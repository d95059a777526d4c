// The loader fed bytes shaped into a 15-sample MOD without a tag; see format_shapers.h.

#include "format_shapers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!zorvan::fuzz::ShapedLoadCase("load_mod15", data, size)) __builtin_trap();
  return 0;
}
