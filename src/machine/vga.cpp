#include "machine/vga.h"

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr int kCellLines = 16;

}  // namespace

std::optional<VideoModeInfo> LookUpVideoMode(uint8_t mode) {
  switch (mode) {
    case 0x00:
    case 0x01:
      return VideoModeInfo{mode, true, false, 40, 25, 0xB8000, 0x0800, 0x8000};
    case 0x02:
    case 0x03:
      return VideoModeInfo{mode, true, false, 80, 25, 0xB8000, 0x1000, 0x8000};
    case 0x07:
      return VideoModeInfo{mode, true, true, 80, 25, 0xB0000, 0x1000, 0x8000};
    case 0x13:
      return VideoModeInfo{mode, false, false, 40, 25, 0xA0000, 0x0000, 0x10000};
    default:
      return std::nullopt;
  }
}

Vga::Vga(Machine& machine) : attributePalette_(kTextPaletteIndex) {
  machine.Bus().Attach(*this, 0x3B4, 0x3B5);
  machine.Bus().Attach(*this, 0x3D4, 0x3D5);
}

void Vga::ProgramMode(const VideoModeInfo& info) {
  mode_ = info;
  attributePalette_ = kTextPaletteIndex;
  crtc_.fill(0);
}

void Vga::SetCursorShapeRegisters(uint8_t start, uint8_t end) {
  crtc_[kCursorStart] = start;
  crtc_[kCursorEnd] = end;
}

void Vga::SetCursorLocation(uint16_t cell) {
  crtc_[kCursorHigh] = static_cast<uint8_t>(cell >> 8);
  crtc_[kCursorLow] = static_cast<uint8_t>(cell);
}

TextCursor Vga::Cursor() const {
  TextCursor cursor;
  const int location = (crtc_[kCursorHigh] << 8) | crtc_[kCursorLow];
  cursor.column = location % mode_.columns;
  cursor.row = location / mode_.columns;
  cursor.firstLine = crtc_[kCursorStart] & 0x1F;
  cursor.lastLine = crtc_[kCursorEnd] & 0x1F;
  // Bit 5 of the start register switches the cursor off; so does a start below the end of the
  // cell or a location off the screen.
  cursor.visible = mode_.text && (crtc_[kCursorStart] & 0x20) == 0 && cursor.firstLine < kCellLines &&
                   cursor.row < mode_.rows;
  if (cursor.lastLine >= kCellLines) cursor.lastLine = kCellLines - 1;
  return cursor;
}

uint8_t Vga::Read8(uint16_t port) {
  if ((port & 1) == 0) return crtcIndex_;
  return crtcIndex_ < crtc_.size() ? crtc_[crtcIndex_] : 0xFF;
}

void Vga::Write8(uint16_t port, uint8_t value) {
  if ((port & 1) == 0) {
    crtcIndex_ = value;
  } else if (crtcIndex_ < crtc_.size()) {
    crtc_[crtcIndex_] = value;
  }
}

}  // namespace zorvan::machine
