#include "intro/scene_pauses.h"

#include <cmath>

#include "intro/music_hooks.h"
#include "intro/primitives.h"

namespace zorvan::intro {

namespace {

constexpr uint8_t kEscapeMakeCode = 0x01;
constexpr uint32_t kFlashMs = 100;

}  // namespace

void CenteredTextPause(Intro& intro, std::string_view text, uint8_t row, uint16_t delayUnits) {
  platform::Platform& p = intro.platform;
  SetVideoMode(intro, 0x13);
  p.DelayMs(kFlashMs);
  SetVideoMode(intro, 0x01);
  SetCursorVisible(intro, false);
  p.ClearScreen();
  // Round half away from zero, as the centring wants (5.5 -> 6).
  const long column = std::lround(22.0 - static_cast<double>(text.size()) / 2.0);
  p.MoveCursor(static_cast<int>(column), row);
  p.WriteLine(text);
  BusyDelay(intro, static_cast<int16_t>(delayUnits));
}

void DebuggerScenePause(Intro& intro) {
  for (int step = 0; step < 107; ++step) BusyDelay(intro, 40);
}

void PlasmaPause(Intro& intro) {
  for (; intro.ScenePhase != 2100; intro.ScenePhase = static_cast<uint16_t>(intro.ScenePhase + 2)) {
    PollEscape(intro);
    if (intro.ScenePhase % 60 == 0) intro.platform.DelayMs(kFlashMs);
  }
}

void BlobScenePause(Intro& intro) {
  SetVideoMode(intro, 0x13);
  for (int pass = 0; pass < 3; ++pass) {
    intro.ScenePhase = static_cast<uint16_t>(intro.ScenePhase + 1);
    for (int step = 0; step < 129; ++step) {
      if (intro.platform.In8(0x60) == kEscapeMakeCode) LeaveFromBlobScene(intro);
    }
  }
}

void LeaveFromBlobScene(Intro& intro) {
  if (intro.MusicEnabled == 1) StopMusic(intro);
  SetVideoMode(intro, 3);
  intro.platform.EndProgram(0);
}

}  // namespace zorvan::intro
