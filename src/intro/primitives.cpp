#include "intro/primitives.h"

#include "intro/screens.h"

namespace zorvan::intro {

namespace {

constexpr uint16_t kKeyboardDataPort = 0x60;
constexpr uint8_t kEscapeMakeCode = 0x01;
constexpr uint8_t kMonochromeMode = 0x07;

}  // namespace

void SetCursorVisible(Intro& intro, bool on) {
  platform::Platform& p = intro.platform;
  if (!on) {
    p.BiosSetCursorShape(0x20, 0x20);
  } else if (p.BiosVideoMode() == kMonochromeMode) {
    p.BiosSetCursorShape(0x0B, 0x0C);
  } else {
    p.BiosSetCursorShape(0x06, 0x07);
  }
}

void ReadScreenCell(Intro& intro) {
  const uint16_t cell = intro.platform.BiosReadCharAttr(0);
  intro.CellChar = static_cast<uint8_t>(cell);
  intro.CellAttr = static_cast<uint8_t>(cell >> 8);
}

void SetVideoMode(Intro& intro, uint8_t mode) { intro.platform.BiosSetVideoMode(mode); }

uint8_t PollEscape(Intro& intro) {
  const uint8_t code = intro.platform.In8(kKeyboardDataPort);
  intro.platform.ChargeNs(intro.platform.EscapePollLoopNs());
  if (code == kEscapeMakeCode) {
    SetVideoMode(intro, 3);
    ShowEnding(intro);
  }
  return code;
}

void BusyDelay(Intro& intro, int16_t n) {
  if (n < 0) return;
  for (int i = 0; i <= n; ++i) {
    if (i % 2 == 1) {
      for (int j = 0; j <= 1000; ++j) {
        const uint8_t code = PollEscape(intro);
        j += intro.platform.SkipIdleEscapePolls(kKeyboardDataPort, code, 1000 - j);
      }
    }
  }
}

void ScrollScreenDown(Intro& intro) {
  platform::Platform& p = intro.platform;
  p.ScreenAboutToChange();
  for (int step = 0; step < 25; ++step) {
    p.DelayMs(110);
    // Lower-right corner one row past the screen: the whole screen moves down a line.
    p.BiosScrollDown(1, 0x00, 0, 0, 25, 79);
  }
}

}  // namespace zorvan::intro
