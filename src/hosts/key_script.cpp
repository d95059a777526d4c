#include "hosts/key_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "machine/machine.h"

namespace zorvan::frontend {

namespace {

constexpr uint8_t kLeftShift = 0x2A;
constexpr machine::TimeNs kDefaultHoldNs = 100 * machine::kNsPerMs;
// Scripts reach at most a day into the show.
constexpr double kLatestSeconds = 86400.0;

// Set-1 make codes of the letters a-z and the digits 0-9.
constexpr uint8_t kLetterCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kDigitCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

}  // namespace

std::optional<KeyName> LookUpKey(std::string_view name) {
  if (name == "esc") return KeyName{0x01, false};
  if (name == "enter") return KeyName{0x1C, false};
  if (name == "space") return KeyName{0x39, false};
  if (name.size() != 1) return std::nullopt;
  const char c = name[0];
  if (c >= 'a' && c <= 'z') return KeyName{kLetterCodes[c - 'a'], false};
  if (c >= 'A' && c <= 'Z') return KeyName{kLetterCodes[c - 'A'], true};
  if (c >= '0' && c <= '9') return KeyName{kDigitCodes[c - '0'], false};
  return std::nullopt;
}

namespace {

std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || value < 0 || value > kLatestSeconds) return std::nullopt;
  return value;
}

machine::TimeNs ToNs(double seconds) { return static_cast<machine::TimeNs>(std::llround(seconds * 1e9)); }

bool ParseEntry(std::string_view entry, std::vector<KeyEvent>& events, std::string* error) {
  const auto fail = [&](std::string_view why) {
    if (error) *error = std::string(why) + ": \"" + std::string(entry) + "\"";
    return false;
  };
  const size_t at = entry.find('@');
  if (at == std::string_view::npos) return fail("key without @time");
  const std::optional<KeyName> key = LookUpKey(entry.substr(0, at));
  if (!key) return fail("unknown key");
  std::string_view when = entry.substr(at + 1);
  machine::TimeNs holdNs = kDefaultHoldNs;
  if (const size_t plus = when.find('+'); plus != std::string_view::npos) {
    const std::optional<double> hold = ParseSeconds(when.substr(plus + 1));
    if (!hold) return fail("bad hold time");
    holdNs = ToNs(*hold);
    when = when.substr(0, plus);
  }
  const std::optional<double> start = ParseSeconds(when);
  if (!start) return fail("bad time");
  const machine::TimeNs pressNs = ToNs(*start);
  if (key->shifted) events.push_back({pressNs, kLeftShift});
  events.push_back({pressNs, key->code});
  events.push_back({pressNs + holdNs, static_cast<uint8_t>(key->code | 0x80)});
  if (key->shifted) events.push_back({pressNs + holdNs, static_cast<uint8_t>(kLeftShift | 0x80)});
  return true;
}

}  // namespace

std::optional<std::vector<KeyEvent>> ParseKeyScript(std::string_view script, std::string* error) {
  std::vector<KeyEvent> events;
  size_t start = 0;
  while (start <= script.size()) {
    size_t comma = script.find(',', start);
    if (comma == std::string_view::npos) comma = script.size();
    const std::string_view entry = script.substr(start, comma - start);
    if (!entry.empty() && !ParseEntry(entry, events, error)) return std::nullopt;
    start = comma + 1;
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.timeNs < b.timeNs; });
  for (size_t i = 1; i < events.size(); ++i) {
    events[i].timeNs = std::max(events[i].timeNs, events[i - 1].timeNs + machine::kNsPerUs);
  }
  return events;
}

KeyScriptDevice::KeyScriptDevice(machine::Machine& machine, std::vector<KeyEvent> events)
    : machine_(machine), events_(std::move(events)) {}

machine::TimeNs KeyScriptDevice::NextEventNs() const {
  return next_ < events_.size() ? events_[next_].timeNs : machine::kNever;
}

void KeyScriptDevice::AdvanceTo(machine::TimeNs now) {
  // One byte per call: the machine takes the keyboard interrupt before the next one comes.
  if (next_ < events_.size() && events_[next_].timeNs <= now) {
    machine_.Keyboard().SendByte(events_[next_].code);
    ++next_;
  }
}

std::optional<machine::TimeNs> KeyScriptDevice::NextPressNs() const {
  for (size_t i = next_; i < events_.size(); ++i) {
    if ((events_[i].code & 0x80) == 0) return events_[i].timeNs;
  }
  return std::nullopt;
}

}  // namespace zorvan::frontend
