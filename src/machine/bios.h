#pragma once

#include <cstdint>
#include <optional>

namespace zorvan::machine {

class Machine;

// Offsets in the BIOS data area at segment 0040h.
namespace bda {
inline constexpr uint32_t kBase = 0x400;
inline constexpr uint16_t kEquipment = 0x10;       // word
inline constexpr uint16_t kMemoryKb = 0x13;        // word
inline constexpr uint16_t kShiftFlags = 0x17;      // byte: 0 right shift, 1 left shift, 2 ctrl, 3 alt
inline constexpr uint16_t kKeyHead = 0x1A;         // word: offset in segment 40h of the next key
inline constexpr uint16_t kKeyTail = 0x1C;         // word: where the next key goes
inline constexpr uint16_t kKeyBufferStart = 0x1E;  // 16 words up to 3Dh
inline constexpr uint16_t kKeyBufferEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;          // byte
inline constexpr uint16_t kColumns = 0x4A;            // word
inline constexpr uint16_t kPageBytes = 0x4C;          // word
inline constexpr uint16_t kPageOffset = 0x4E;         // word
inline constexpr uint16_t kCursorPositions = 0x50;    // 8 words: column low byte, row high byte
inline constexpr uint16_t kCursorEndLine = 0x60;      // byte
inline constexpr uint16_t kCursorStartLine = 0x61;    // byte
inline constexpr uint16_t kActivePage = 0x62;         // byte
inline constexpr uint16_t kCrtcPort = 0x63;           // word
inline constexpr uint16_t kTimerTicks = 0x6C;         // dword, 18.2 Hz since midnight
inline constexpr uint16_t kMidnightFlag = 0x70;       // byte
inline constexpr uint16_t kKeyBufferStartPtr = 0x80;  // word
inline constexpr uint16_t kKeyBufferEndPtr = 0x82;    // word
inline constexpr uint16_t kRowsMinusOne = 0x84;       // byte
inline constexpr uint16_t kCharHeight = 0x85;         // word
}  // namespace bda

// Timer ticks per day at 1193182 / 65536 Hz.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// BIOS time-of-day count for a time given in seconds since midnight.
constexpr uint32_t TimeOfDayTicks(uint32_t seconds) {
  return static_cast<uint32_t>((uint64_t{seconds % 86400} * 1193182) / 65536);
}

struct CursorPosition {
  uint8_t row = 0;     // 0-based
  uint8_t column = 0;  // 0-based
};

// The BIOS: its data area at 0040:0000, the video services of INT 10h, the key buffer filled by
// its keyboard handler on INT 09h, and the key service of INT 16h. Positions are 0-based here as
// they are in the BIOS's registers.
class Bios {
 public:
  explicit Bios(Machine& machine);

  // INT 10h AH=00h. Bit 7 of the mode keeps video memory; unknown modes are ignored.
  void SetVideoMode(uint8_t mode);
  // AH=01h: scan lines as a program gives them (bit 5 of the start line hides the cursor).
  void SetCursorShape(uint8_t startLine, uint8_t endLine);
  void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column);  // AH=02h
  CursorPosition GetCursorPosition(uint8_t page) const;               // AH=03h
  // AH=06h/07h: scroll rows top..bottom, columns left..right of the active page up/down by
  // `lines` (0 blanks the window); the corners are clipped to the screen.
  void ScrollUp(uint8_t lines, uint8_t blankAttribute, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right);
  void ScrollDown(uint8_t lines, uint8_t blankAttribute, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right);
  uint16_t ReadCharAttr(uint8_t page) const;  // AH=08h: attribute high, character low
  void WriteTeletype(uint8_t character);      // AH=0Eh on the active page

  uint8_t VideoMode() const;
  uint16_t Columns() const;
  uint16_t Rows() const;
  // Linear address of a text cell on the active page.
  uint32_t TextCellAddress(int row, int column) const;

  // INT 16h AH=00h: waits for a key (with interrupts enabled, as the BIOS does) and returns scan
  // code high, character low; nothing when the host says no key will come.
  std::optional<uint16_t> ReadKey();
  // AH=01h without the wait.
  std::optional<uint16_t> PeekKey() const;
  // The keyboard handler's insert; false (key dropped) when the buffer is full.
  bool StoreKey(uint16_t key);

  uint32_t TimeOfDay() const;  // the tick count at 0040:006C

 private:
  void KeyboardInterrupt();
  void ScrollRows(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right);

  Machine& machine_;
};

}  // namespace zorvan::machine
