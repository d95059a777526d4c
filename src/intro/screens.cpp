#include "intro/screens.h"

#include "intro/module_extraction.h"
#include "intro/primitives.h"

namespace zorvan::intro {

namespace {

constexpr char kSquare = '\xFE';  // ■
constexpr char kFullBlock = '\xDB';

enum Color : uint8_t { kBlack = 0, kCyan = 3, kLightGrey = 7, kLightCyan = 11 };

// Cursor to a column of the row it is on.
void ToColumn(platform::Platform& p, int column) { p.MoveCursor(column, p.CursorRow()); }

void WriteContactLines(platform::Platform& p) {
  p.SetTextColor(kCyan);
  p.WriteText(" For feedback, mail to");
  p.SetTextColor(kLightCyan);
  p.WriteText(" mivoth");
  p.SetTextColor(kCyan);
  p.WriteLine("@brulo98.example.org");
  p.WriteLine(" or call the Brulo BBS: +00-0000-9898 (24h, up to 28800 bps)");
  p.WriteText(" or leave a netmail at 9:998/98");
  p.SetTextColor(kLightCyan);
  p.WriteLine(" or another node");
  p.SetTextColor(kCyan);
  p.WriteText(" See you at the next party!");
}

}  // namespace

void ShowWelcome(Intro& intro) {
  platform::Platform& p = intro.platform;
  p.MoveCursor(1, 1);
  p.WriteText("Welcome to");  // in the colour left behind: 3, or 7 after the sound console
  p.SetTextColor(kLightCyan);
  p.WriteLine(" Zorvanquelitrimbasco");
  BusyDelay(intro, 700);
  p.SetTextColor(kCyan);
  p.WriteText("Created from bits of CyberSpace by ");
  p.SetTextColor(kLightCyan);
  p.WriteText("Mivoth");
  p.SetTextColor(kCyan);
  p.WriteLine(" for Brulo'98");
  BusyDelay(intro, 700);
  p.SetTextColor(kCyan);
  p.WriteText("\xFE Precalin' [   ]");
  ToColumn(p, 14);
  p.WriteChar(kSquare);
  BusyDelay(intro, 100);
  FillSineTable(intro.BlobSine);
  ToColumn(p, 15);
  p.WriteChar(kSquare);
  BusyDelay(intro, 100);
  FillSineTable(intro.PlasmaSine);
  ToColumn(p, 16);
  p.WriteChar(kSquare);
  BusyDelay(intro, 750);
  ToColumn(p, 19);
  p.WriteLine("done.");
  ToColumn(p, 1);
}

void ShowEnding(Intro& intro) {
  platform::Platform& p = intro.platform;
  p.SceneStarts("ending");
  if (intro.MusicEnabled == 1) {
    console::StopMusic(intro.console);
    p.SetIoErrorCleanup(nullptr);  // stopped already when deleting the module file fails
    console::ConsoleShutdown(intro.console);
    DeleteModuleFile(intro);
  }
  p.SetTextColor(kBlack);
  p.SetTextBackground(kBlack);
  for (int i = 0; i < 2081; ++i) p.WriteChar(kFullBlock);
  p.ClearScreen();
  p.SetTextColor(kLightGrey);
  p.SetTextBackground(kBlack);
  p.ClearScreen();
  p.SetTextColor(kCyan);
  PrintLogo(intro);
  p.WriteLine("                 You have been watchin' Zorvanquelitrimbasco");
  p.WriteLine();
  WriteContactLines(p);
  SetCursorVisible(intro, true);
  p.EndProgram(0);
}

void PrintLogo(Intro& intro) {
  platform::Platform& p = intro.platform;
  for (int line = 0; line < 13; ++line) p.WriteLine(kLogoLines[line]);
  p.WriteLine();
  for (int line = 13; line < 16; ++line) p.WriteLine(kLogoLines[line]);
  p.WriteLine();
}

}  // namespace zorvan::intro
