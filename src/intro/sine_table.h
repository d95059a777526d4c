#pragma once

#include <array>
#include <cstdint>

namespace zorvan::intro {

// 256 unsigned bytes, entry i = Round((Sin(i x 0.0245436875) + 1) x 126). The step lies just
// below 2 pi / 256, so the table does not quite close: entry 0 is 126, entry 255 is 123.
using SineTable = std::array<uint8_t, 256>;

void FillSineTable(SineTable& table);

}  // namespace zorvan::intro
