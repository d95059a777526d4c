#include "intro/sine_table.h"

#include <cmath>

namespace zorvan::intro {

void FillSineTable(SineTable& table) {
  for (int i = 0; i < 256; ++i) {
    // std::round goes half away from zero, as the precalculation's Round does.
    table[i] = static_cast<uint8_t>(std::round((std::sin(i * 0.0245436875) + 1.0) * 126.0));
  }
}

}  // namespace zorvan::intro
