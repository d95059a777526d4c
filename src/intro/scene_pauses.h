#pragma once

#include <cstdint>
#include <string_view>

#include "intro/intro.h"

namespace zorvan::intro {

// Stand-ins for scenes that are drawn elsewhere: each takes its scene's time, polls Escape where
// the scene does and leaves the state the scene leaves (mode, ScenePhase), so the script around
// it runs as it will with the real scene. The script calls each in one place.

// The centred line after a flash: mode 13h, the flash's 100 ms without the flash, then the
// 40-column text screen with the line and its BusyDelay.
void CenteredTextPause(Intro& intro, std::string_view text, uint8_t row, uint16_t delayUnits);
// 107 steps of BusyDelay 40.
void DebuggerScenePause(Intro& intro);
// 1,050 frames with one Escape poll each and 35 flashes of 100 ms; ScenePhase ends at 2100.
void PlasmaPause(Intro& intro);
// Mode 13h and three passes of 129 steps, each with the fade's Escape check; ScenePhase ends
// at 3.
void BlobScenePause(Intro& intro);

// The blob scene's own way out on Escape: music off, text mode 3, program end without the
// ending screen.
[[noreturn]] void LeaveFromBlobScene(Intro& intro);

}  // namespace zorvan::intro
