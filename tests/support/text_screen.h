#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace zorvan::test_support {

// Reads a text row (0-based) of the active page as raw code page 437 bytes.
inline std::string TextRow(machine::Machine& machine, int row) {
  machine::Bios& bios = machine.BiosServices();
  std::string text;
  for (int column = 0; column < bios.Columns(); ++column) {
    text.push_back(static_cast<char>(machine.Memory().Read8(bios.TextCellAddress(row, column))));
  }
  return text;
}

inline uint8_t TextAttr(machine::Machine& machine, int row, int column) {
  return machine.Memory().Read8(machine.BiosServices().TextCellAddress(row, column) + 1);
}

// The row without its trailing spaces.
inline std::string TrimmedRow(machine::Machine& machine, int row) {
  std::string text = TextRow(machine, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace zorvan::test_support
