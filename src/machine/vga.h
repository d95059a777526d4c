#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "machine/device.h"

namespace zorvan::machine {

class Machine;

// What a BIOS video mode sets the adapter up as.
struct VideoModeInfo {
  uint8_t mode = 3;
  bool text = true;
  bool monochrome = false;  // mode 7: mono attributes, memory at B000h, CRTC at 3B4h
  uint8_t columns = 80;     // text columns (the BIOS's column count; 40 in mode 13h)
  uint8_t rows = 25;
  uint32_t memoryBase = 0xB8000;  // linear address of page 0
  uint16_t pageBytes = 0x1000;    // BIOS page size
  uint32_t clearBytes = 0x8000;   // what a mode set clears
};

// The modes this adapter offers: 0/1 (40x25 text), 2/3 (80x25 text), 7 (80x25 mono text) and
// 13h (320x200, 256 colours). Anything else is refused.
std::optional<VideoModeInfo> LookUpVideoMode(uint8_t mode);

// Where and how the text cursor shows, in the 16 scan lines of a 9x16 character cell.
struct TextCursor {
  bool visible = false;
  int column = 0;  // 0-based
  int row = 0;
  int firstLine = 0;  // 0..15
  int lastLine = 0;
};

// The VGA adapter's text side: the mode geometry the BIOS programmed, the CRT controller's
// cursor registers (index/data at 3D4h/3D5h, 3B4h/3B5h in mode 7) and the attribute
// controller's palette, which maps the 16 text colours onto DAC entries. The DAC, the input
// status register and the 320x200 mode's rendering live in their own devices.
class Vga final : public IoDevice {
 public:
  explicit Vga(Machine& machine);

  // The BIOS's mode set: geometry and registers only (memory and DAC are the BIOS's business).
  void ProgramMode(const VideoModeInfo& info);
  const VideoModeInfo& Mode() const { return mode_; }

  // CRTC cursor start (bit 5: cursor off) and end registers, and the cursor's cell location.
  void SetCursorShapeRegisters(uint8_t start, uint8_t end);
  void SetCursorLocation(uint16_t cell);
  TextCursor Cursor() const;

  // DAC index for text colour 0..15 (attribute controller palette registers 00h-0Fh).
  uint8_t TextColorDacIndex(uint8_t color) const { return attributePalette_[color & 0x0F]; }
  // Attribute bit 7 blinks the character (the adapter's default) rather than brightening the
  // background.
  bool BlinkEnabled() const { return true; }

  uint8_t Read8(uint16_t port) override;
  void Write8(uint16_t port, uint8_t value) override;

 private:
  static constexpr uint8_t kCursorStart = 0x0A;
  static constexpr uint8_t kCursorEnd = 0x0B;
  static constexpr uint8_t kCursorHigh = 0x0E;
  static constexpr uint8_t kCursorLow = 0x0F;

  VideoModeInfo mode_;
  uint8_t crtcIndex_ = 0;
  std::array<uint8_t, 0x19> crtc_{};
  std::array<uint8_t, 16> attributePalette_{};
};

}  // namespace zorvan::machine
