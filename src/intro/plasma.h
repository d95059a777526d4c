#pragma once

#include <cstdint>
#include <span>

#include "intro/sine_table.h"

namespace zorvan::intro {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

// The plasma runs t = 0, 2, ..., 2098 and flashes whenever t is a multiple of 60.
inline constexpr uint16_t kPlasmaEndPhase = 2100;
inline constexpr uint16_t kPlasmaFlashEvery = 60;

// Draws row y (0..199) of the plasma frame of phase t into that row of the screen.
void DrawPlasmaRow(const SineTable& sine, uint16_t t, unsigned y, std::span<uint8_t, kScreenWidth> row);

// Draws the plasma frame of phase t into a 320x200 screen (row-major, one byte per pixel).
void DrawPlasmaFrame(const SineTable& sine, uint16_t t, std::span<uint8_t, kScreenPixels> screen);

// Row y (0..199) of a 320x200 screen.
inline std::span<uint8_t, kScreenWidth> ScreenRow(std::span<uint8_t, kScreenPixels> screen, unsigned y) {
  return screen.subspan(y * kScreenWidth).first<kScreenWidth>();
}

}  // namespace zorvan::intro
