#include <array>

#include "machine/bios.h"
#include "machine/machine.h"

namespace zorvan::machine {

namespace {

uint32_t BdaAddress(uint16_t offset) { return bda::kBase + offset; }

// Characters of the set-1 scan codes 00h-39h, without and with shift; 0 = no character (the
// key still reaches the buffer as its scan code, as cursor and function keys do).
constexpr std::array<char, 0x3A> kPlain = {
    0,    0x1B, '1', '2',  '3', '4', '5', '6', '7',  '8', '9', '0', '-', '=', 0x08, 0x09, 'q', 'w', 'e', 'r',
    't',  'y',  'u', 'i',  'o', 'p', '[', ']', 0x0D, 0,   'a', 's', 'd', 'f', 'g',  'h',  'j', 'k', 'l', ';',
    '\'', '`',  0,   '\\', 'z', 'x', 'c', 'v', 'b',  'n', 'm', ',', '.', '/', 0,    '*',  0,   ' '};
constexpr std::array<char, 0x3A> kShifted = {
    0,   0x1B, '!', '@', '#', '$', '%', '^', '&',  '*', '(', ')', '_', '+', 0x08, 0,   'Q', 'W', 'E', 'R',
    'T', 'Y',  'U', 'I', 'O', 'P', '{', '}', 0x0D, 0,   'A', 'S', 'D', 'F', 'G',  'H', 'J', 'K', 'L', ':',
    '"', '~',  0,   '|', 'Z', 'X', 'C', 'V', 'B',  'N', 'M', '<', '>', '?', 0,    '*', 0,   ' '};

constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kRightShift = 0x36;
constexpr uint8_t kCtrl = 0x1D;
constexpr uint8_t kAlt = 0x38;

// Keys without a character that still give a key code: F1-F10 and the cursor block.
constexpr bool IsCodeOnlyKey(uint8_t scan) {
  return scan >= 0x3B && scan <= 0x53 && scan != 0x45 && scan != 0x46;
}

uint8_t ModifierBit(uint8_t scan) {
  switch (scan) {
    case kRightShift:
      return 0x01;
    case kLeftShift:
      return 0x02;
    case kCtrl:
      return 0x04;
    case kAlt:
      return 0x08;
    default:
      return 0;
  }
}

uint16_t NextSlot(uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= bda::kKeyBufferEnd ? bda::kKeyBufferStart : offset;
}

// A pointer a program may have scribbled over is brought back inside the buffer.
uint16_t Sanitized(uint16_t offset) {
  if (offset < bda::kKeyBufferStart || offset >= bda::kKeyBufferEnd || (offset & 1) != 0) {
    return bda::kKeyBufferStart;
  }
  return offset;
}

}  // namespace

// INT 09h: one byte from the keyboard controller.
void Bios::KeyboardInterrupt() {
  const uint8_t code = machine_.In8(0x60);
  AddressSpace& memory = machine_.Memory();
  const uint8_t scan = code & 0x7F;
  const bool pressed = (code & 0x80) == 0;
  uint8_t flags = memory.Read8(BdaAddress(bda::kShiftFlags));
  if (const uint8_t bit = ModifierBit(scan)) {
    flags = pressed ? (flags | bit) : (flags & ~bit);
    memory.Write8(BdaAddress(bda::kShiftFlags), flags);
  } else if (pressed && code != 0xE0) {
    char character = 0;
    if (scan < kPlain.size()) character = (flags & 0x03) ? kShifted[scan] : kPlain[scan];
    if ((flags & 0x04) && character >= 'a' && character <= 'z')
      character = static_cast<char>(character & 0x1F);
    if ((flags & 0x04) && character >= 'A' && character <= 'Z')
      character = static_cast<char>(character & 0x1F);
    if (character != 0 || IsCodeOnlyKey(scan)) {
      StoreKey(static_cast<uint16_t>((scan << 8) | static_cast<uint8_t>(character)));
    }
  }
  machine_.Out8(0x20, 0x20);
}

bool Bios::StoreKey(uint16_t key) {
  AddressSpace& memory = machine_.Memory();
  const uint16_t head = Sanitized(memory.Read16(BdaAddress(bda::kKeyHead)));
  const uint16_t tail = Sanitized(memory.Read16(BdaAddress(bda::kKeyTail)));
  const uint16_t next = NextSlot(tail);
  if (next == head) return false;  // full: the BIOS beeps and drops the key
  memory.Write16(BdaAddress(tail), key);
  memory.Write16(BdaAddress(bda::kKeyTail), next);
  return true;
}

std::optional<uint16_t> Bios::PeekKey() const {
  const AddressSpace& memory = machine_.Memory();
  const uint16_t head = Sanitized(memory.Read16(BdaAddress(bda::kKeyHead)));
  const uint16_t tail = Sanitized(memory.Read16(BdaAddress(bda::kKeyTail)));
  if (head == tail) return std::nullopt;
  return memory.Read16(BdaAddress(head));
}

std::optional<uint16_t> Bios::ReadKey() {
  const bool flagWasSet = machine_.InterruptsEnabled();
  if (!PeekKey()) {
    machine_.HostSide().KeyWaitStarts(machine_);
    machine_.EnableInterrupts();  // the keyboard handler must run while we wait
    while (!PeekKey()) {
      if (!machine_.HostSide().WaitForInput(machine_)) {
        if (!flagWasSet) machine_.DisableInterrupts();
        return std::nullopt;
      }
    }
  }
  if (!flagWasSet) machine_.DisableInterrupts();
  const std::optional<uint16_t> key = PeekKey();
  AddressSpace& memory = machine_.Memory();
  const uint16_t head = Sanitized(memory.Read16(BdaAddress(bda::kKeyHead)));
  memory.Write16(BdaAddress(bda::kKeyHead), NextSlot(head));
  return key;
}

}  // namespace zorvan::machine
