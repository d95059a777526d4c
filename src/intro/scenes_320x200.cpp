#include "intro/scenes_320x200.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "intro/blob_image_file.h"
#include "intro/blobs.h"
#include "intro/cpu_work.h"
#include "intro/intro.h"
#include "intro/palette.h"
#include "intro/plasma.h"
#include "intro/primitives.h"

namespace zorvan::intro {

namespace {

constexpr uint32_t kGraphicsMemory = 0xA0000;
constexpr uint8_t kFlashColour = 63;

std::span<uint8_t, kScreenPixels> GraphicsScreen(Intro& intro) {
  return std::span<uint8_t, kScreenPixels>(
      intro.platform.Memory().View(kGraphicsMemory, kScreenPixels).data(), kScreenPixels);
}

}  // namespace

void WhiteFlash(Intro& intro) {
  WaitVerticalRetrace(intro);
  for (int index = 0; index < 256; ++index) {
    SetDacColor(intro, static_cast<uint8_t>(index), 63, 63, 63);
  }
  std::span<uint8_t, kScreenPixels> screen = GraphicsScreen(intro);
  std::fill(screen.begin(), screen.end(), kFlashColour);
  ChargeCpuWork(intro.platform, CpuWork::kScreenFill);
  intro.platform.DelayMs(100);
  WaitVerticalRetrace(intro);
  const uint16_t phase = intro.ScenePhase;
  if (phase < 700) {
    LoadRedRamp(intro);
  } else if (phase > 700 && phase < 1400) {
    LoadBlueRamp(intro);
  } else if (phase > 1400) {
    LoadVioletRamp(intro);
  }
  WaitVerticalRetrace(intro);
}

int CenteredColumn(std::string_view text) {
  return static_cast<int>(std::round(22.0 - static_cast<double>(text.size()) / 2.0));
}

void ShowCenteredText(Intro& intro, std::string_view text, uint8_t row, uint16_t delayUnits) {
  platform::Platform& p = intro.platform;
  SetVideoMode(intro, 0x13);
  WhiteFlash(intro);
  SetVideoMode(intro, 1);
  SetCursorVisible(intro, false);
  p.ClearScreen();
  p.MoveCursor(CenteredColumn(text), row);
  p.WriteLine(text);
  BusyDelay(intro, static_cast<int16_t>(delayUnits));
}

void RunPlasma(Intro& intro) {
  do {
    PollEscape(intro);
    if (intro.ScenePhase % kPlasmaFlashEvery == 0) WhiteFlash(intro);
    // Straight into video memory with no retrace wait: a refresh meanwhile shows the new frame
    // above the row being drawn and the old one below it.
    std::span<uint8_t, kScreenPixels> screen = GraphicsScreen(intro);
    CpuWorkInParts frame(intro.platform, CpuWork::kPlasmaFrame, kScreenHeight);
    for (unsigned y = 0; y < kScreenHeight; ++y) {
      DrawPlasmaRow(intro.PlasmaSine, intro.ScenePhase, y, ScreenRow(screen, y));
      frame.DoneUpTo(y + 1);
    }
    intro.ScenePhase = static_cast<uint16_t>(intro.ScenePhase + 2);
  } while (intro.ScenePhase != kPlasmaEndPhase);
}

void LeaveFromBlobScene(Intro& intro) {
  if (intro.MusicEnabled == 1) console::StopMusic(intro.console);
  SetVideoMode(intro, 3);
  intro.platform.EndProgram(0);
}

void FadeScreen(Intro& intro, CpuWorkInParts& step) {
  DarkenScreen(GraphicsScreen(intro));
  step.DoneUpTo(kBlobStepPixels);
  if (intro.platform.In8(0x60) == 1) LeaveFromBlobScene(intro);
}

void RunBlobScene(Intro& intro) {
  platform::Platform& p = intro.platform;
  SetVideoMode(intro, 0x13);
  std::span<uint8_t, kScreenPixels> screen = GraphicsScreen(intro);
  std::fill(screen.begin(), screen.end(), 0);
  for (int i = 0; i < 256; ++i) {
    const BlobColor colour = BlobPaletteEntry(i);
    p.Out8(0x3C8, static_cast<uint8_t>(i));
    p.Out8(0x3C9, colour.red);
    p.Out8(0x3C9, colour.green);
    p.Out8(0x3C9, colour.blue);
  }
  LoadBlobImage(intro);
  for (int pass = 0; pass < kBlobPasses; ++pass) {
    ++intro.ScenePhase;
    for (int k = kBlobFirstStep; k <= kBlobLastStep; k += 2) {
      // The step's time goes by the pixels each part touches, so the fade, by far the largest
      // part, is what the display shows for most of the step.
      CpuWorkInParts step(intro.platform, CpuWork::kBlobStep, kBlobStepPixels);
      DrawBlob(screen, intro.BlobImage, BlobPosition(intro.BlobSine, k));
      step.DoneUpTo(kBlobPixels);
      DrawBlob(screen, intro.BlobImage, BlobPosition(intro.BlobSine, k + 1));
      step.DoneUpTo(2 * kBlobPixels);
      FadeScreen(intro, step);
    }
  }
}

}  // namespace zorvan::intro
