#pragma once

#include <optional>
#include <string_view>

namespace zorvan::frontend {

// How the window scales the display to its size, always at 4:3:
//   sharp    nearest neighbour by whole factors to at least the 4:3 area, then a light linear
//            filter down to it, so only the pixels' edges are blended;
//   integer  nearest neighbour by whole factors alone, black bars around: the largest that keeps
//            within 40 % of 4:3 (text at 2x2 is 1.8:1, mode 13h at 4x5 is 1.28:1);
//   smooth   linear filtering straight to the 4:3 area.
enum class WindowScaling { kSharp, kInteger, kSmooth };

// "sharp", "integer" or "smooth"; nothing for other names.
std::optional<WindowScaling> WindowScalingOf(std::string_view name);

// Where the picture goes in the window and by what whole factors it is enlarged first.
struct PicturePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int factorX = 1;  // nearest-neighbour enlargement before the final copy
  int factorY = 1;
};

PicturePlacement PlacePicture(WindowScaling scaling, int sourceWidth, int sourceHeight, int windowWidth,
                              int windowHeight);

}  // namespace zorvan::frontend
