#include <algorithm>
#include <cmath>
#include <string>

#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::platform {

namespace {

// The console's window is the whole screen, at most 80x25, as wide as the BIOS's column count.
constexpr int kMaxColumns = 80;
constexpr int kMaxRows = 25;

}  // namespace

int Platform::WindowColumns() { return std::clamp<int>(machine_.BiosServices().Columns(), 1, kMaxColumns); }

int Platform::WindowRows() { return std::clamp<int>(machine_.BiosServices().Rows(), 1, kMaxRows); }

void Platform::SetTextColor(uint8_t color) {
  // Colours 16 and up carry the blink bit along (colour + 128 in the classic notation).
  console_.textAttribute = static_cast<uint8_t>((console_.textAttribute & 0x70) | (color & 0x8F));
}

void Platform::SetTextBackground(uint8_t color) {
  console_.textAttribute = static_cast<uint8_t>((console_.textAttribute & 0x8F) | ((color & 0x07) << 4));
}

void Platform::MoveCursor(int column, int row) {
  // Positions outside the window are ignored, as the run-time library does.
  if (column < 1 || column > WindowColumns() || row < 1 || row > WindowRows()) return;
  machine_.BiosServices().SetCursorPosition(0, static_cast<uint8_t>(row - 1),
                                            static_cast<uint8_t>(column - 1));
}

int Platform::CursorColumn() { return machine_.BiosServices().GetCursorPosition(0).column + 1; }

int Platform::CursorRow() { return machine_.BiosServices().GetCursorPosition(0).row + 1; }

void Platform::ConsoleOutput(uint8_t character, int& column, int& row) {
  switch (character) {
    case 0x07:  // bell: no sound device behind it
      break;
    case 0x08:
      if (column > 1) --column;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      column = 1;
      break;
    default: {
      const uint32_t cell = machine_.BiosServices().TextCellAddress(row - 1, column - 1);
      machine_.Memory().Write8(cell, character);
      machine_.Memory().Write8(cell + 1, console_.textAttribute);
      if (++column > WindowColumns()) {
        column = 1;
        ++row;
      }
      break;
    }
  }
  if (row > WindowRows()) {
    machine_.BiosServices().ScrollUp(1, console_.textAttribute, 0, 0, static_cast<uint8_t>(WindowRows() - 1),
                                     static_cast<uint8_t>(WindowColumns() - 1));
    row = WindowRows();
  }
}

void Platform::WriteText(std::string_view text) {
  int column = std::min(CursorColumn(), WindowColumns());
  int row = std::min(CursorRow(), WindowRows());
  for (char c : text) ConsoleOutput(static_cast<uint8_t>(c), column, row);
  machine_.BiosServices().SetCursorPosition(0, static_cast<uint8_t>(row - 1),
                                            static_cast<uint8_t>(column - 1));
}

void Platform::WriteChar(char c) { WriteText(std::string_view(&c, 1)); }

void Platform::WriteNumber(int32_t n) { WriteText(std::to_string(n)); }

void Platform::WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

void Platform::ClearScreen() {
  ScreenAboutToChange();
  machine_.BiosServices().ScrollUp(0, console_.textAttribute, 0, 0, static_cast<uint8_t>(WindowRows() - 1),
                                   static_cast<uint8_t>(WindowColumns() - 1));
  machine_.BiosServices().SetCursorPosition(0, 0, 0);
}

void Platform::SelectTextMode80x25() { BiosSetVideoMode(0x03); }

machine::TimeNs Platform::PacedNs(machine::TimeNs ns) const {
  const double speed = machine_.Config().speed;
  if (!(speed > 0.0) || speed == 1.0) return ns;
  return static_cast<machine::TimeNs>(std::llround(static_cast<double>(ns) / speed));
}

machine::TimeNs Platform::EscapePollLoopNs() const {
  const machine::MachineConfig& config = machine_.Config();
  return std::max<machine::TimeNs>(0, config.escapePollNs - config.ioAccessNs);
}

int Platform::SkipIdleEscapePolls(uint16_t port, uint8_t value, int polls) {
  const machine::TimeNs periodNs = machine_.Config().ioAccessNs + EscapePollLoopNs();
  const int skipped = machine_.IdlePolls(port, value, polls, periodNs);
  if (skipped > 0) machine_.Advance(skipped * periodNs);
  return skipped;
}

void Platform::DelayMs(uint32_t ms) { machine_.Advance(PacedNs(machine::TimeNs{ms} * machine::kNsPerMs)); }

char Platform::ReadKeyChar() {
  // An extended key (character 0) comes as two reads: 0, then its scan code.
  if (console_.scanCodePending) {
    console_.scanCodePending = false;
    return static_cast<char>(console_.pendingScanCode);
  }
  const uint16_t key = BiosReadKey();
  const auto character = static_cast<uint8_t>(key);
  if (character == 0) {
    console_.pendingScanCode = static_cast<uint8_t>(key >> 8);
    console_.scanCodePending = true;
  }
  return static_cast<char>(character);
}

uint32_t Platform::RandomBelow(uint32_t n) {
  if (randomSource_) return n == 0 ? 0 : std::min(randomSource_(n), n - 1);
  // A 32-bit linear congruential generator; the top bits scaled to the range.
  console_.randomSeed = console_.randomSeed * 1664525u + 1013904223u;
  return static_cast<uint32_t>((uint64_t{console_.randomSeed} * n) >> 32);
}

void Platform::SeedRandomFromClock() { console_.randomSeed = machine_.BiosServices().TimeOfDay(); }

uint32_t Platform::MemoryAvailable() { return machine_.Process().HeapBytes(); }

}  // namespace zorvan::platform
