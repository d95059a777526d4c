#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvan::frontend {

// An RGB picture, 3 bytes a pixel, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3
};

// Writes an 8-bit RGB PNG with the given text chunks (keyword, text). Returns false when the
// file cannot be written; a partly written file is removed.
bool WritePng(const std::string& path, const RgbImage& image,
              std::span<const std::pair<std::string, std::string>> texts = {});

}  // namespace zorvan::frontend
