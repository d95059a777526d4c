#pragma once

#include <cstdint>

#include "intro/intro.h"

namespace zorvan::intro {

// BIOS cursor shape: the two-line underline (0Bh-0Ch in the monochrome mode 7, else 06h-07h),
// or no cursor (20h-20h).
void SetCursorVisible(Intro& intro, bool on);
// The character and attribute under the cursor into CellChar and CellAttr.
void ReadScreenCell(Intro& intro);
// BIOS mode set (3, 1 or 13h): clears the screen and loads the standard palette.
void SetVideoMode(Intro& intro, uint8_t mode);
// One read of the keyboard port; Escape's make code there leads to the ending screen. Returns the
// byte read.
uint8_t PollEscape(Intro& intro);
// The busy wait of the scenes, counted in Escape polls: 1001 polls for every odd i of 0..n.
void BusyDelay(Intro& intro, int16_t n);
// The opening: 25 times 110 ms and one line of scroll down, so the screen leaves at the bottom.
void ScrollScreenDown(Intro& intro);

}  // namespace zorvan::intro
