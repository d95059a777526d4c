#pragma once

#include <cstdint>
#include <vector>

namespace zorvan::frontend {

// An RGB picture, 3 bytes a pixel, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3
};

}  // namespace zorvan::frontend
