#include "machine/keyboard.h"

#include "machine/machine.h"

namespace zorvan::machine {

KeyboardController::KeyboardController(Machine& machine) : machine_(machine) {
  machine.Bus().Attach(*this, 0x60, 0x60);
  machine.Bus().Attach(*this, 0x64, 0x64);
}

void KeyboardController::SendByte(uint8_t code) {
  if (!outputFull_) {
    Deliver(code);
  } else if (queueCount_ < queue_.size()) {
    queue_[(queueStart_ + queueCount_++) % queue_.size()] = code;
  }  // else the keyboard's buffer overflows and the byte is lost
}

void KeyboardController::Deliver(uint8_t code) {
  data_ = code;
  outputFull_ = true;
  // A fresh edge for every byte, even when the previous one was never read.
  machine_.Interrupts().LowerLine(kIrqLine);
  machine_.Interrupts().RaiseLine(kIrqLine);
}

uint8_t KeyboardController::Read8(uint16_t port) {
  if (port == 0x64) return outputFull_ ? kStatusFull : kStatusEmpty;
  const uint8_t value = data_;
  outputFull_ = false;
  machine_.Interrupts().LowerLine(kIrqLine);
  if (queueCount_ > 0) {
    const uint8_t next = queue_[queueStart_];
    queueStart_ = (queueStart_ + 1) % queue_.size();
    --queueCount_;
    Deliver(next);
  }
  return value;
}

void KeyboardController::Write8(uint16_t port, uint8_t value) {
  // Controller and keyboard commands (LEDs, typematic rate) have no effect here.
  (void)port;
  (void)value;
}

}  // namespace zorvan::machine
