#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "media/psf_font.h"
#include "media/rgb_image.h"

namespace zorvan::frontend {

// What the monitor shows, 0x00RRGGBB per pixel, row-major.
struct DisplayFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Text modes are 720x400: 9x16 cells in 80 columns (the 9th dot repeats the 8th for the line
// drawing characters C0h-DFh, else it is background), 18x16 in 40 columns. Colours come from the
// DAC through the attribute palette; attribute bit 7 blinks the character and the cursor blinks,
// both counted in 70 Hz frames of `blinkTimeNs` (the virtual time unless given). Mode 13h is
// 320x200 through the DAC.
void RenderDisplay(machine::Machine& machine, const TextFont& font, DisplayFrame& frame);
void RenderDisplay(machine::Machine& machine, const TextFont& font, DisplayFrame& frame,
                   machine::TimeNs blinkTimeNs);
RgbImage ToRgbImage(const DisplayFrame& frame);

}  // namespace zorvan::frontend
