#pragma once

#include <cstdint>
#include <string_view>

namespace zorvan::intro {

struct Intro;
class CpuWorkInParts;

// The whole palette white, the screen filled with colour 63, then the ramp that belongs to the
// current ScenePhase: red below 700, blue between 700 and 1400, violet above 1400, none at
// exactly 700 or 1400 (the palette stays white). Mode 13h must be set.
void WhiteFlash(Intro& intro);

// The column a text starts on when centred on the 40-column screen: Round(22 - length / 2),
// half away from zero.
int CenteredColumn(std::string_view text);

// A flash in mode 13h, then the text centred on the given row of a fresh 40x25 text screen in
// the caller's colours, then BusyDelay(delayUnits).
void ShowCenteredText(Intro& intro, std::string_view text, uint8_t row, uint16_t delayUnits);

// 1,050 plasma frames with a flash every 60 phase steps. Expects ScenePhase = 0 and mode 13h.
void RunPlasma(Intro& intro);

// Three passes of two additive blobs a step over a fading trail.
void RunBlobScene(Intro& intro);

// Darkens the whole 320x200 screen by 10, which ends the blob step's work, and polls Escape;
// Escape ends the program here, without the ending screen.
void FadeScreen(Intro& intro, CpuWorkInParts& step);

// The blob scene's own way out on Escape: music off, text mode 3, program end with exit code 0
// and without the ending screen.
[[noreturn]] void LeaveFromBlobScene(Intro& intro);

}  // namespace zorvan::intro
