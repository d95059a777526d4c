#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/device.h"

namespace zorvan::machine {

class Machine;

// The keyboard controller as the system sees it: data port 60h holds the last byte the keyboard
// sent (a make code, or the break code = make | 80h), status port 64h bit 0 says a byte waits.
// Each byte raises IRQ 1; the BIOS's handler reads it and fills the key buffer. Reading 60h does
// not change the byte, so a held key keeps its make code there until the next byte arrives.
// Bytes sent while one still waits unread queue up in the keyboard (16 of them, as its own
// buffer holds) and follow one by one as the port is read.
class KeyboardController final : public IoDevice {
 public:
  explicit KeyboardController(Machine& machine);

  // A frontend's key events, as set-1 scan codes (01h = Escape).
  void PressKey(uint8_t scanCode) { SendByte(static_cast<uint8_t>(scanCode & 0x7F)); }
  void ReleaseKey(uint8_t scanCode) { SendByte(static_cast<uint8_t>(scanCode | 0x80)); }
  // A byte from the keyboard: latched on port 60h and announced on IRQ 1.
  void SendByte(uint8_t code);

  uint8_t LastByte() const { return data_; }

  uint8_t Read8(uint16_t port) override;
  // Once the data port has been read and no byte waits, both ports read the same until a key
  // event delivers one.
  bool ReadsStandAt(uint16_t port, uint8_t value) const override {
    return !outputFull_ && value == (port == 0x60 ? data_ : kStatusEmpty);
  }
  void Write8(uint16_t port, uint8_t value) override;

 private:
  // Status port 64h: bit 0 output full; bits 2-4 self-test passed, command, unlocked.
  static constexpr uint8_t kStatusEmpty = 0x1C;
  static constexpr uint8_t kStatusFull = 0x1D;

  static constexpr int kIrqLine = 1;

  void Deliver(uint8_t code);

  Machine& machine_;
  uint8_t data_ = 0;
  bool outputFull_ = false;
  std::array<uint8_t, 16> queue_{};
  size_t queueStart_ = 0;
  size_t queueCount_ = 0;
};

}  // namespace zorvan::machine
