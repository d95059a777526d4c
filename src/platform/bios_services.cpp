#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::platform {

void Platform::BiosSetVideoMode(uint8_t mode) { machine_.BiosServices().SetVideoMode(mode); }

void Platform::BiosSetCursorShape(uint8_t startLine, uint8_t endLine) {
  machine_.BiosServices().SetCursorShape(startLine, endLine);
}

void Platform::BiosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  machine_.BiosServices().SetCursorPosition(page, row, column);
}

void Platform::BiosGetCursorPosition(uint8_t page, uint8_t& row, uint8_t& column) {
  const machine::CursorPosition at = machine_.BiosServices().GetCursorPosition(page);
  row = at.row;
  column = at.column;
}

void Platform::BiosScrollDown(uint8_t lines, uint8_t blankAttribute, uint8_t top, uint8_t left,
                              uint8_t bottom, uint8_t right) {
  machine_.BiosServices().ScrollDown(lines, blankAttribute, top, left, bottom, right);
}

uint16_t Platform::BiosReadCharAttr(uint8_t page) { return machine_.BiosServices().ReadCharAttr(page); }

uint16_t Platform::BiosReadKey() {
  const std::optional<uint16_t> key = machine_.BiosServices().ReadKey();
  if (!key) throw ProgramExit{kNoMoreInputExitCode};
  return *key;
}

uint8_t Platform::BiosVideoMode() { return machine_.BiosServices().VideoMode(); }

}  // namespace zorvan::platform
