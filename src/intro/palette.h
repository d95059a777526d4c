#pragma once

#include <cstdint>

namespace zorvan::intro {

struct Intro;

// Waits while the input status register shows a retrace, then until the next one starts.
void WaitVerticalRetrace(Intro& intro);
// Index to 3C8h, then red, green and blue to 3C9h.
void SetDacColor(Intro& intro, uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// The three whole-palette ramps of the flashes: index 0 once, then 256 triples with q = i / 4.
void LoadVioletRamp(Intro& intro);  // q, 0, q + 400 (its low byte)
void LoadRedRamp(Intro& intro);     // q, 64, 80
void LoadBlueRamp(Intro& intro);    // 0, 1, q

}  // namespace zorvan::intro
