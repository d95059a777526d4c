#pragma once

#include <array>
#include <cstdint>

namespace zorvan::intro {

// An 80x25 text screen as video memory holds it: character byte, then attribute byte
// (background x 16 + colour), row-major, 4000 bytes.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
using ScreenImage = std::array<uint8_t, kScreenColumns * kScreenRows * 2>;

// Offsets of a cell's two bytes, from a 1-based column and row.
constexpr int CellCharOffset(int column, int row) { return ((row - 1) * kScreenColumns + (column - 1)) * 2; }
constexpr int CellAttrOffset(int column, int row) { return CellCharOffset(column, row) + 1; }

}  // namespace zorvan::intro
