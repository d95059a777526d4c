#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/rgb_image.h"

namespace zorvan::frontend {

// Writes an 8-bit RGB PNG with the given text chunks (keyword, text). Returns false when the
// file cannot be written; a partly written file is removed.
bool WritePng(const std::string& path, const RgbImage& image,
              std::span<const std::pair<std::string, std::string>> texts = {});

}  // namespace zorvan::frontend
