#include <string_view>

#include "intro/debugger_scene.h"
#include "intro/intro.h"
#include "intro/module_extraction.h"
#include "intro/primitives.h"
#include "intro/scenes_320x200.h"
#include "intro/screens.h"

namespace zorvan::intro {

namespace {

enum Color : uint8_t { kBlack = 0, kGreen = 2, kCyan = 3, kLightGreen = 10, kLightCyan = 11 };

struct CenteredLine {
  std::string_view text;
  uint8_t row;
  uint16_t delayUnits;
};

constexpr CenteredLine kJokes[] = {
    {"Hmmmzz,...", 10, 1500},
    {"Code alway turns out different...", 11, 1800},
    {"and those bugs, bugs, bugs....", 12, 1500},
    {"I can't get them out of my", 13, 1500},
    {"...source...", 12, 400},
    {"Maybe thiz will help...", 14, 1500},
};

constexpr CenteredLine kTitles[] = {
    {"Mivoth", 12, 2250},
    {"Presents", 12, 1900},
    {"Zorvanquelitrimbasco", 12, 2500},
};

constexpr CenteredLine kGreetings[] = {
    {"           Greetz", 1, 700},
    {"Tam'93            ", 3, 700},
    {"           Vrel", 6, 700},
    {"        ZKT", 9, 700},
    {" Morvast           ", 12, 700},
    {"  Everybody watchin' right now", 15, 1000},
    {"         All of you at Brulo'98", 18, 900},
    {"want more? read the inphophile!  ", 21, 1400},
};

template <size_t N>
void ShowCenteredLines(Intro& intro, const CenteredLine (&lines)[N]) {
  for (const CenteredLine& line : lines) ShowCenteredText(intro, line.text, line.row, line.delayUnits);
}

void ClearInColors(platform::Platform& p, uint8_t textColor) {
  p.SetTextColor(kBlack);
  p.SetTextBackground(kBlack);
  p.ClearScreen();
  p.SetTextColor(textColor);
  p.SetTextBackground(kBlack);
}

// The question, on the row the cursor starts on; only y, n, Y and N answer it, unechoed.
void AskForMusic(Intro& intro) {
  platform::Platform& p = intro.platform;
  p.SceneStarts("question");
  p.SetTextColor(kCyan);
  p.SetTextBackground(kBlack);
  p.MoveCursor(1, p.CursorRow());
  p.WriteText("                    -=-=-=Do you want GUS-music? [Y/N]=-=-=-                   ");
  for (;;) {
    intro.CellChar = static_cast<uint8_t>(p.ReadKeyChar());
    const char key = static_cast<char>(intro.CellChar);
    if (key == 'y' || key == 'n' || key == 'Y' || key == 'N') return;
  }
}

}  // namespace

void IntroMain(Intro& intro) {
  platform::Platform& p = intro.platform;
  SetCursorVisible(intro, false);
  intro.MusicEnabled = 0;
  AskForMusic(intro);
  if (intro.CellChar == 'y' || intro.CellChar == 'Y') {
    intro.MusicEnabled = 1;
    p.SceneStarts("music");
    ExtractModule(intro);
    console::SoundStartup(intro.console);
    console::StartMusic(intro.console);
    // From here a failed file operation stops the music before the run-time library's report
    // ends the program, so the player's interrupt never outlives it.
    p.SetIoErrorCleanup([&intro] { console::StopMusic(intro.console); });
  }

  p.SceneStarts("scroll");
  ScrollScreenDown(intro);
  p.SceneStarts("welcome");
  ShowWelcome(intro);
  if (intro.MusicEnabled == 1) {
    p.SceneStarts("synchro");
    p.SetTextColor(kCyan);
    p.WriteLine("\xFE Waiting for music synchro...");
    console::WaitMusicSync(intro.console, [&intro] { PollEscape(intro); });
  }

  p.SceneStarts("jokes");
  SetCursorVisible(intro, false);
  p.ClearScreen();
  p.SetTextColor(kLightGreen);
  ShowCenteredLines(intro, kJokes);

  p.SceneStarts("debugger");
  SetVideoMode(intro, 3);
  SetCursorVisible(intro, false);
  RunDebuggerScene(intro);

  p.SceneStarts("plasma");
  intro.ScenePhase = 0;
  SetVideoMode(intro, 0x13);
  RunPlasma(intro);

  p.SceneStarts("titles");
  ClearInColors(p, kGreen);
  ShowCenteredLines(intro, kTitles);

  p.SceneStarts("blobs");
  intro.ScenePhase = 0;
  RunBlobScene(intro);

  p.SceneStarts("greetings");
  ClearInColors(p, kLightCyan);
  ShowCenteredLines(intro, kGreetings);

  SetVideoMode(intro, 3);
  SetCursorVisible(intro, false);
  ShowEnding(intro);
}

}  // namespace zorvan::intro
