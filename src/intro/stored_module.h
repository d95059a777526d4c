#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zorvan::intro {

inline constexpr std::string_view ModuleFileName = "vultrine.xm";

// The song the intro carries: an XM file exactly as written to ModuleFileName.
std::span<const uint8_t> StoredModule();

}  // namespace zorvan::intro
