// Feeds arbitrary bytes to the module loader as an IT file: IT's signature goes over the input's
// first bytes, so that every case reaches the IT loader; the checks are fuzz_load_module's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kSignature = "IMPM";
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < kSignature.size()) bytes.resize(kSignature.size());
  std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
  if (!zorvan::fuzz::LoadCase(bytes.data(), bytes.size())) __builtin_trap();
  return 0;
}
