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

// Draws the plasma frame of phase t into a 320x200 screen (row-major, one byte per pixel).
void DrawPlasmaFrame(const SineTable& sine, uint16_t t, std::span<uint8_t, kScreenPixels> screen);

}  // namespace zorvan::intro
