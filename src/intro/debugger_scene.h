#pragma once

#include <cstdint>
#include <string>

namespace zorvan::intro {

struct Intro;

// The debugger scene's variables. They live with the intro's other program-wide state; the
// scene sets them to these start values when it begins.
struct DebuggerState {
  uint16_t BarRow = 3;          // row of the highlight bar in the code pane, 3..17
  uint16_t CodeRow = 3;         // row counter while the code pane is regenerated
  uint16_t CodeAddress = 5323;  // address shown on each regenerated code row
  uint16_t IpValue = 5323;      // shown in the ip register; the scene ends at 5430
  uint16_t StackTop = 3999;     // shown as the stack addresses
  uint16_t RegisterRow = 0;     // register row 0..11 last highlighted
  uint16_t EventRoll = 0;       // the step's random number that decides its events
  std::string HexLetter;        // at most one letter A-F for the last regenerated code row
  std::string CodeLine;         // the code row being regenerated
  uint8_t BarWrapped = 0;       // 1 only in the step in which the bar wrapped to the top
};

inline constexpr uint16_t kDebuggerEndIp = 5430;

// Copies the stored debugger screen into text memory and animates it for 107 steps. Expects
// text mode 3 and a hidden cursor.
void RunDebuggerScene(Intro& intro);
// The scene's first part: the stored screen into text memory, the random numbers seeded from
// the clock and the variables at their start values.
void StartDebuggerScene(Intro& intro);
// One step of the animation (the scene's loop body).
void DebuggerStep(Intro& intro);
// Gives columns 2-62 of a code row new colours, keeping the characters.
void RecolourCodeRow(Intro& intro, int row, uint8_t textColour, uint8_t background);
// The letter that replaces the last digit of a regenerated address: A-F for the last of 11-16
// that divides it, empty when none does.
std::string HexLetterFor(uint16_t codeAddress);

}  // namespace zorvan::intro
