#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace zorvan::frontend {

// How many colours the terminal takes: 24-bit, or the 256 of the xterm palette.
enum class TerminalColors { kTrueColor, k256 };

// What COLORTERM says ("truecolor" or "24bit"); 256 colours otherwise.
TerminalColors TerminalColorsFromEnvironment(const char* colorterm);

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// One character cell of the terminal: a glyph in two colours (0x00RRGGBB).
struct TerminalCell {
  char32_t glyph = U' ';
  uint32_t foreground = 0;
  uint32_t background = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// The display as terminal cells: text modes cell for cell in code page 437 glyphs with the
// attribute colours through the DAC (centred, or sampled when the terminal is smaller), mode 13h
// as upper-half blocks, two pixels a cell, at 4:3 in the largest size that fits. A cell is taken
// to be twice as tall as wide.
std::vector<TerminalCell> TerminalCells(machine::Machine& machine, TerminalSize size,
                                        machine::TimeNs blinkTimeNs);

// Keeps what the terminal shows and writes only what changed: cursor moves, colour changes and
// UTF-8 glyphs. A new size redraws everything.
class TerminalScreen {
 public:
  explicit TerminalScreen(TerminalColors colors) : colors_(colors) {}

  // Appends to `out` the bytes that turn what the terminal shows into `cells`.
  void Update(const std::vector<TerminalCell>& cells, TerminalSize size, std::string& out);
  // The picture is gone from the terminal (cleared, or another program drew on it).
  void Forget() { shown_.clear(); }

 private:
  void AppendColors(const TerminalCell& cell, std::string& out);

  TerminalColors colors_;
  TerminalSize shownSize_;
  std::vector<TerminalCell> shown_;
  bool colorsKnown_ = false;
  uint32_t foreground_ = 0;
  uint32_t background_ = 0;
};

// The xterm palette index nearest to a colour: the 6x6x6 cube or the grey ramp.
int Xterm256Index(uint32_t rgb);

// Control sequences: taking the terminal over (cursor hidden, screen cleared) and giving it back
// (colours reset, cursor shown, below the picture on row `rows`).
std::string TerminalTakeOver();
std::string TerminalGiveBack(int rows);

}  // namespace zorvan::frontend
