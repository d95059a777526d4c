#include "machine/bios.h"

#include <algorithm>

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr uint16_t kBlankCell = 0x0720;  // space on light grey

uint32_t BdaAddress(uint16_t offset) { return bda::kBase + offset; }

}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {
  AddressSpace& memory = machine_.Memory();
  memory.Write16(BdaAddress(bda::kEquipment), 0x0020);  // 80x25 colour display, no drives
  memory.Write16(BdaAddress(bda::kMemoryKb), 640);
  memory.Write16(BdaAddress(bda::kKeyHead), bda::kKeyBufferStart);
  memory.Write16(BdaAddress(bda::kKeyTail), bda::kKeyBufferStart);
  memory.Write16(BdaAddress(bda::kKeyBufferStartPtr), bda::kKeyBufferStart);
  memory.Write16(BdaAddress(bda::kKeyBufferEndPtr), bda::kKeyBufferEnd);
  const uint32_t ticks = TimeOfDayTicks(machine_.Config().timeOfDaySeconds);
  memory.Write16(BdaAddress(bda::kTimerTicks), static_cast<uint16_t>(ticks));
  memory.Write16(BdaAddress(bda::kTimerTicks + 2), static_cast<uint16_t>(ticks >> 16));
  machine_.SetVector(0x09, [this] { KeyboardInterrupt(); });
  SetVideoMode(0x03);
}

void Bios::SetVideoMode(uint8_t mode) {
  const std::optional<VideoModeInfo> info = LookUpVideoMode(mode & 0x7F);
  if (!info) return;
  machine_.HostSide().ModeAboutToChange(machine_);
  AddressSpace& memory = machine_.Memory();
  machine_.Video().ProgramMode(*info);
  memory.Write8(BdaAddress(bda::kVideoMode), info->mode);
  memory.Write16(BdaAddress(bda::kColumns), info->columns);
  memory.Write16(BdaAddress(bda::kPageBytes), info->pageBytes);
  memory.Write16(BdaAddress(bda::kPageOffset), 0);
  memory.Fill(BdaAddress(bda::kCursorPositions), 16, 0);
  memory.Write8(BdaAddress(bda::kActivePage), 0);
  memory.Write16(BdaAddress(bda::kCrtcPort), info->monochrome ? 0x3B4 : 0x3D4);
  memory.Write8(BdaAddress(bda::kRowsMinusOne), static_cast<uint8_t>(info->rows - 1));
  memory.Write16(BdaAddress(bda::kCharHeight), 16);
  if ((mode & 0x80) == 0) {
    if (info->text) {
      for (uint32_t at = 0; at < info->clearBytes; at += 2) {
        memory.Write16(info->memoryBase + at, kBlankCell);
      }
    } else {
      memory.Fill(info->memoryBase, info->clearBytes, 0);
    }
  }
  machine_.Dac().LoadStandardPalette(info->mode);
  if (info->monochrome) {
    SetCursorShape(0x0B, 0x0C);
  } else {
    SetCursorShape(0x06, 0x07);
  }
  SetCursorPosition(0, 0, 0);
}

void Bios::SetCursorShape(uint8_t startLine, uint8_t endLine) {
  AddressSpace& memory = machine_.Memory();
  memory.Write8(BdaAddress(bda::kCursorStartLine), startLine);
  memory.Write8(BdaAddress(bda::kCursorEndLine), endLine);
  // Shapes are given in the lines of the mode's classic cell (8 lines in colour modes, 14 in
  // mode 7); the adapter draws 16-line cells, so a shape inside the classic cell moves down to
  // keep its distance from the cell's bottom. A hidden cursor passes through unchanged.
  const bool hidden = (startLine & 0x60) == 0x20;
  const int classicLines = machine_.Video().Mode().monochrome ? 14 : 8;
  uint8_t start = startLine;
  uint8_t end = endLine;
  if (!hidden && (start & 0x1F) < classicLines && (end & 0x1F) < classicLines) {
    const int shift = machine_.Video().Mode().monochrome ? 2 : 7;
    start = static_cast<uint8_t>((start & 0x1F) + shift);
    end = static_cast<uint8_t>((end & 0x1F) + shift);
  }
  machine_.Video().SetCursorShapeRegisters(start, end);
}

void Bios::SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  page &= 7;
  AddressSpace& memory = machine_.Memory();
  memory.Write8(BdaAddress(bda::kCursorPositions + 2 * page), column);
  memory.Write8(BdaAddress(bda::kCursorPositions + 2 * page + 1), row);
  if (page == memory.Read8(BdaAddress(bda::kActivePage))) {
    const uint32_t pageCells = memory.Read16(BdaAddress(bda::kPageBytes)) / 2;
    const uint32_t cell = page * pageCells + uint32_t{row} * Columns() + column;
    machine_.Video().SetCursorLocation(static_cast<uint16_t>(cell));
  }
}

CursorPosition Bios::GetCursorPosition(uint8_t page) const {
  page &= 7;
  const AddressSpace& memory = machine_.Memory();
  return {memory.Read8(BdaAddress(bda::kCursorPositions + 2 * page + 1)),
          memory.Read8(BdaAddress(bda::kCursorPositions + 2 * page))};
}

void Bios::ScrollUp(uint8_t lines, uint8_t blankAttribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) {
  ScrollRows(true, lines, blankAttribute, top, left, bottom, right);
}

void Bios::ScrollDown(uint8_t lines, uint8_t blankAttribute, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right) {
  ScrollRows(false, lines, blankAttribute, top, left, bottom, right);
}

void Bios::ScrollRows(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right) {
  if (!machine_.Video().Mode().text) return;
  const int lastRow = std::min<int>(bottom, Rows() - 1);
  const int lastColumn = std::min<int>(right, Columns() - 1);
  if (top > lastRow || left > lastColumn) return;
  const int height = lastRow - top + 1;
  const int shift = (lines == 0 || lines >= height) ? height : lines;
  AddressSpace& memory = machine_.Memory();
  const uint16_t blank = static_cast<uint16_t>((attribute << 8) | ' ');
  for (int step = 0; step < height; ++step) {
    // Moving up walks the window top down, moving down walks it bottom up, so no row is read
    // after it was overwritten.
    const int row = up ? top + step : lastRow - step;
    const int source = up ? row + shift : row - shift;
    const bool fromWindow = up ? source <= lastRow : source >= top;
    for (int column = left; column <= lastColumn; ++column) {
      const uint16_t cell = fromWindow ? memory.Read16(TextCellAddress(source, column)) : blank;
      memory.Write16(TextCellAddress(row, column), cell);
    }
  }
}

uint16_t Bios::ReadCharAttr(uint8_t page) const {
  const CursorPosition at = GetCursorPosition(page);
  const uint32_t pageBase = uint32_t{page & 7u} * machine_.Memory().Read16(BdaAddress(bda::kPageBytes));
  const uint32_t cell =
      machine_.Video().Mode().memoryBase + pageBase + 2 * (uint32_t{at.row} * Columns() + at.column);
  return machine_.Memory().Read16(cell);
}

void Bios::WriteTeletype(uint8_t character) {
  const uint8_t page = machine_.Memory().Read8(BdaAddress(bda::kActivePage));
  CursorPosition at = GetCursorPosition(page);
  switch (character) {
    case 0x07:  // bell
      return;
    case 0x08:
      if (at.column > 0) --at.column;
      break;
    case 0x0A:
      ++at.row;
      break;
    case 0x0D:
      at.column = 0;
      break;
    default:
      machine_.Memory().Write8(TextCellAddress(at.row, at.column), character);
      if (++at.column >= Columns()) {
        at.column = 0;
        ++at.row;
      }
      break;
  }
  if (at.row >= Rows()) {
    ScrollUp(1, 0x07, 0, 0, static_cast<uint8_t>(Rows() - 1), static_cast<uint8_t>(Columns() - 1));
    at.row = static_cast<uint8_t>(Rows() - 1);
  }
  SetCursorPosition(page, at.row, at.column);
}

uint8_t Bios::VideoMode() const { return machine_.Memory().Read8(BdaAddress(bda::kVideoMode)); }

uint16_t Bios::Columns() const {
  return std::max<uint16_t>(1, machine_.Memory().Read16(BdaAddress(bda::kColumns)));
}

uint16_t Bios::Rows() const {
  return static_cast<uint16_t>(machine_.Memory().Read8(BdaAddress(bda::kRowsMinusOne)) + 1);
}

uint32_t Bios::TextCellAddress(int row, int column) const {
  const AddressSpace& memory = machine_.Memory();
  const uint32_t pageBase =
      uint32_t{memory.Read8(BdaAddress(bda::kActivePage)) & 7u} * memory.Read16(BdaAddress(bda::kPageBytes));
  return machine_.Video().Mode().memoryBase + pageBase +
         2 * (static_cast<uint32_t>(row) * Columns() + static_cast<uint32_t>(column));
}

uint32_t Bios::TimeOfDay() const {
  const AddressSpace& memory = machine_.Memory();
  return memory.Read16(BdaAddress(bda::kTimerTicks)) |
         (uint32_t{memory.Read16(BdaAddress(bda::kTimerTicks + 2))} << 16);
}

}  // namespace zorvan::machine
