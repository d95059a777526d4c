#pragma once

#include <string>

#include "machine/machine.h"

namespace zorvan::frontend {

// The text screen as a dump file holds it: a header line "time 1.234567 s, mode 03h, cursor
// 1,2" (1-based column and row), the rows as UTF-8 (code page 437, control bytes as their
// glyphs, every cell kept), a line "attrs:", then one line per row of two-digit hex attribute
// bytes separated by spaces.
std::string TextScreenDump(machine::Machine& machine);

// Writes DIR/0001.txt, DIR/0002.txt, ... whenever asked while a text mode shows, and
// DIR/NNNN.png (the same numbering) of the 320x200 screen through the DAC before a mode switch
// leaves it, with the virtual time in a "virtual-time" text chunk.
class ScreenDumper {
 public:
  explicit ScreenDumper(std::string directory) : directory_(std::move(directory)) {}

  // Writes the next dump if the machine is in a text mode; false when the file failed.
  bool DumpIfText(machine::Machine& machine);
  // The text dump in a text mode, the PNG in mode 13h; false when the file failed.
  bool DumpBeforeModeSwitch(machine::Machine& machine);
  int DumpsWritten() const { return count_; }
  const std::string& FailedPath() const { return failedPath_; }

 private:
  std::string directory_;
  int count_ = 0;
  std::string failedPath_;
};

}  // namespace zorvan::frontend
