#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.h"
#include "machine/device.h"

namespace zorvan::machine {
class Machine;
}

namespace zorvan::frontend {

// One byte from the keyboard at a virtual time: a make code, or a break code (bit 7 set).
struct KeyEvent {
  machine::TimeNs timeNs = 0;
  uint8_t code = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A key as scripts and terminals name it: its set-1 make code, and whether shift goes with it.
struct KeyName {
  uint8_t code = 0;
  bool shifted = false;
};

// "esc", "enter", "space", a letter (upper case: with shift) or a digit; nothing for other names.
std::optional<KeyName> LookUpKey(std::string_view name);

// Parses "KEY@SECONDS" or "KEY@SECONDS+HOLD", comma-separated, into keyboard bytes in time
// order. KEY is a letter (an upper-case one is typed with shift), a digit, esc, enter or space;
// a key is held 0.1 s unless a hold is given. Bytes falling on the same time keep their order a
// microsecond apart. Nothing on a malformed script, with the reason in `error`.
std::optional<std::vector<KeyEvent>> ParseKeyScript(std::string_view script, std::string* error);

// Plays parsed keyboard bytes into the machine's keyboard controller at their times.
class KeyScriptDevice final : public machine::ScheduledDevice {
 public:
  KeyScriptDevice(machine::Machine& machine, std::vector<KeyEvent> events);

  machine::TimeNs NextEventNs() const override;
  void AdvanceTo(machine::TimeNs now) override;

  // Time of the next make code still to come, if any.
  std::optional<machine::TimeNs> NextPressNs() const;

 private:
  machine::Machine& machine_;
  std::vector<KeyEvent> events_;
  size_t next_ = 0;
};

}  // namespace zorvan::frontend
