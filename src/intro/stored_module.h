#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zorvan::intro {

// The song the intro carries: an XM file exactly as written to console::ModuleFileName.
std::span<const uint8_t> StoredModule();

}  // namespace zorvan::intro
