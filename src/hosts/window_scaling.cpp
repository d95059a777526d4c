#include "hosts/window_scaling.h"

#include <algorithm>
#include <cmath>

namespace zorvan::frontend {

std::optional<WindowScaling> WindowScalingOf(std::string_view name) {
  if (name == "sharp") return WindowScaling::kSharp;
  if (name == "integer") return WindowScaling::kInteger;
  if (name == "smooth") return WindowScaling::kSmooth;
  return std::nullopt;
}

PicturePlacement PlacePicture(WindowScaling scaling, int sourceWidth, int sourceHeight, int windowWidth,
                              int windowHeight) {
  PicturePlacement place;
  sourceWidth = std::max(sourceWidth, 1);
  sourceHeight = std::max(sourceHeight, 1);
  windowWidth = std::max(windowWidth, 1);
  windowHeight = std::max(windowHeight, 1);
  if (scaling == WindowScaling::kInteger) {
    // The tallest whole factor with a width factor that fits and keeps the picture within 40 % of
    // 4:3; the nearest to 4:3 of all when none does.
    const auto error = [&](int factorX, int factorY) {
      return std::abs(std::log(double(sourceWidth) * factorX / (double(sourceHeight) * factorY) * 3.0 / 4.0));
    };
    double bestError = 1e9;
    for (int factorY = std::max(1, windowHeight / sourceHeight); factorY >= 1; --factorY) {
      const double wanted = factorY * sourceHeight * 4.0 / (3.0 * sourceWidth);
      for (const int factorX : {std::max(1, static_cast<int>(wanted)), static_cast<int>(wanted) + 1}) {
        if (sourceWidth * factorX > windowWidth && factorX > 1) continue;
        if (error(factorX, factorY) < bestError) {
          bestError = error(factorX, factorY);
          place.factorX = factorX;
          place.factorY = factorY;
        }
      }
      if (bestError <= std::log(1.4)) break;
    }
    place.width = sourceWidth * place.factorX;
    place.height = sourceHeight * place.factorY;
  } else {
    place.width = std::min(windowWidth, windowHeight * 4 / 3);
    place.height = std::min(windowHeight, windowWidth * 3 / 4);
    if (scaling == WindowScaling::kSharp) {
      // Enlarged to at least the final size, the filter only blends where two pixels meet.
      place.factorX = std::max(1, (place.width + sourceWidth - 1) / sourceWidth);
      place.factorY = std::max(1, (place.height + sourceHeight - 1) / sourceHeight);
    }
  }
  place.x = (windowWidth - place.width) / 2;
  place.y = (windowHeight - place.height) / 2;
  return place;
}

}  // namespace zorvan::frontend
