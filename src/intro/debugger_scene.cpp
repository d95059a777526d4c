#include "intro/debugger_scene.h"

#include <array>
#include <string_view>

#include "intro/debugger_screen.h"
#include "intro/intro.h"
#include "intro/primitives.h"

namespace zorvan::intro {

namespace {

constexpr uint32_t kTextMemory = 0xB8000;
constexpr char kArrow = '\x10';

// The instruction texts of regenerated code rows: five spaces, bytes, mnemonic and operands,
// padded to 56 characters.
constexpr std::array<std::string_view, 14> kInstructions = {
    "     1F             pop    ds                           ",
    "     CD21           int    21                           ",
    "     1F             pop    ds                           ",
    "     5E             pop    si                           ",
    "     7213           jb     5325                         ",
    "     26803D00       cmp    es:byte ptr [di],00          ",
    "     740D           je     5325                         ",
    "     51             push   cx                           ",
    "     B9FFFF         mov    cx,FFFF                      ",
    "     32C0           xor    al,al                        ",
    "     F2AE           repnz scasb                         ",
    "     4F             dec    di                           ",
    "     B05C           mov    al,5C                        ",
    "     AA             stosb                               ",
};

// The highlight bar walks one row down, now and then jumps back four, and wraps from 17 to 3.
void MoveBar(Intro& intro, DebuggerState& s) {
  platform::Platform& p = intro.platform;
  p.MoveCursor(11, s.BarRow);
  p.WriteChar(' ');
  if (p.RandomBelow(15) == 14 && s.BarRow - 4 > 3) {
    s.BarRow -= 4;
    RecolourCodeRow(intro, s.BarRow + 4, 0, 3);
  }
  ++s.BarRow;
  if (s.BarRow == 18) {
    RecolourCodeRow(intro, 17, 0, 3);
    s.BarRow = 3;
    s.BarWrapped = 1;
  }
  if (s.BarWrapped == 0) RecolourCodeRow(intro, s.BarRow, 15, 1);
  p.SetTextBackground(1);
  p.SetTextColor(15);
  p.MoveCursor(11, s.BarRow);
  p.WriteChar(kArrow);
  p.SetTextColor(0);
  p.SetTextBackground(3);
  // The row above the bar goes back to black on cyan.
  for (int column = 2; column <= 62; ++column) {
    p.MoveCursor(column, s.BarRow - 1);
    ReadScreenCell(intro);
    p.SetTextBackground(3);
    p.WriteChar(static_cast<char>(intro.CellChar));
  }
}

// Fills rows 4-17 with fresh instructions at counting addresses.
void RegenerateCode(Intro& intro, DebuggerState& s) {
  platform::Platform& p = intro.platform;
  p.SetTextColor(0);
  for (int line = 0; line < 14; ++line) {
    ++s.CodeRow;
    ++s.CodeAddress;
    s.HexLetter.clear();
    s.CodeLine = "  cs:";
    s.CodeLine += kInstructions[p.RandomBelow(14)];
    s.HexLetter = HexLetterFor(s.CodeAddress);
    p.MoveCursor(2, s.CodeRow);
    p.WriteText(s.CodeLine);
    p.MoveCursor(7, s.CodeRow);
    p.WriteNumber(s.CodeAddress);
    p.MoveCursor(10, s.CodeRow);
    p.WriteText(s.HexLetter);
  }
  s.CodeRow = 3;
}

// Lights up a random register with the step's random number.
void RegisterEvent(Intro& intro, DebuggerState& s) {
  platform::Platform& p = intro.platform;
  const int savedColumn = p.CursorColumn();
  const int savedRow = p.CursorRow();
  s.RegisterRow = static_cast<uint16_t>(p.RandomBelow(12));
  const int row = s.RegisterRow + 3;
  p.SetTextColor(15);
  for (int column = 66; column <= 68; ++column) {
    p.MoveCursor(column, row);
    ReadScreenCell(intro);
    p.WriteChar(static_cast<char>(intro.CellChar));
  }
  p.WriteNumber(s.EventRoll);  // the cursor stands on column 69
  if (s.EventRoll % 3 == 0) {
    p.MoveCursor(72, row);
    p.WriteText(s.HexLetter);
  }
  if (s.EventRoll % 4 == 0) {
    p.MoveCursor(69, row);
    p.WriteText("0000");
  }
  p.MoveCursor(savedColumn, savedRow);
  p.SetTextColor(0);
}

// Flips a random flag's digit; a flag that was black turns white and back.
void FlagEvent(Intro& intro) {
  platform::Platform& p = intro.platform;
  const int savedColumn = p.CursorColumn();
  const int savedRow = p.CursorRow();
  const int row = static_cast<int>(p.RandomBelow(8)) + 3;
  p.MoveCursor(79, row);
  ReadScreenCell(intro);
  p.MoveCursor(79, row);
  const bool one = intro.CellChar == '1';
  const bool zero = intro.CellChar == '0';
  if ((one || zero) && (intro.CellAttr == 0x30 || intro.CellAttr == 0x3F)) {
    p.SetTextColor(intro.CellAttr == 0x30 ? 15 : 0);
    p.WriteText(one ? "0" : "1");
  }
  p.MoveCursor(savedColumn, savedRow);
  p.SetTextColor(0);
}

// New random stack values; a value on the last row rolls again.
void StackValues(Intro& intro, DebuggerState& s) {
  platform::Platform& p = intro.platform;
  while (s.EventRoll > 5900) {
    p.SetTextColor(0);
    s.EventRoll = static_cast<uint16_t>(p.RandomBelow(9000));
    s.HexLetter.clear();
    const int k = static_cast<int>(p.RandomBelow(4));
    p.MoveCursor(74, k + 20);
    p.WriteNumber(s.EventRoll);
    if (k != 3) {
      p.SetTextColor(0);
      break;
    }
  }
}

void StackAddresses(Intro& intro, DebuggerState& s) {
  platform::Platform& p = intro.platform;
  ++s.StackTop;
  for (int back = 0; back <= 4; ++back) {
    p.MoveCursor(69, 23 - back);
    p.WriteNumber(static_cast<uint16_t>(s.StackTop - back));
  }
}

}  // namespace

std::string HexLetterFor(uint16_t codeAddress) {
  std::string letter;
  for (int divisor = 11; divisor <= 16; ++divisor) {
    if (codeAddress % divisor == 0) letter = std::string(1, static_cast<char>('A' + divisor - 11));
  }
  return letter;
}

void RecolourCodeRow(Intro& intro, int row, uint8_t textColour, uint8_t background) {
  platform::Platform& p = intro.platform;
  for (int column = 2; column <= 62; ++column) {
    p.MoveCursor(column, row);
    ReadScreenCell(intro);
    p.SetTextColor(textColour);
    p.SetTextBackground(background);
    p.WriteChar(static_cast<char>(intro.CellChar));
  }
}

void DebuggerStep(Intro& intro) {
  DebuggerState& s = intro.debugger;
  platform::Platform& p = intro.platform;
  BusyDelay(intro, 40);
  p.SetTextColor(0);
  p.SetTextBackground(3);
  MoveBar(intro, s);
  if (s.BarRow == 17) RegenerateCode(intro, s);
  // The register lit in an earlier step goes back to black.
  p.SetTextColor(0);
  for (int column = 66; column <= 72; ++column) {
    p.MoveCursor(column, s.RegisterRow + 3);
    ReadScreenCell(intro);
    p.WriteChar(static_cast<char>(intro.CellChar));
  }
  s.EventRoll = static_cast<uint16_t>(p.RandomBelow(8000));
  if (s.EventRoll > 6000) RegisterEvent(intro, s);
  ++s.IpValue;
  p.SetTextColor(15);
  p.MoveCursor(69, 15);
  p.WriteNumber(s.IpValue);
  p.SetTextColor(0);
  if (s.EventRoll > 7600) FlagEvent(intro);
  PollEscape(intro);
  StackValues(intro, s);
  StackAddresses(intro, s);
  s.BarWrapped = 0;
}

void StartDebuggerScene(Intro& intro) {
  intro.platform.Memory().CopyIn(kTextMemory, DebuggerScreen);
  intro.platform.SeedRandomFromClock();
  intro.debugger = DebuggerState{};
}

void RunDebuggerScene(Intro& intro) {
  StartDebuggerScene(intro);
  do {
    DebuggerStep(intro);
  } while (intro.debugger.IpValue != kDebuggerEndIp);
}

}  // namespace zorvan::intro
