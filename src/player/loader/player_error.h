#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorvan::player {

// The result of a module load. A failed read or seek marks the load as kFileReadError while the
// load goes on; the loader front reports that mark as kCorruptedModule.
enum class PlayerError : uint8_t {
  kOk = 0,
  kFileNotFound = 1,
  kFileReadError = 2,
  kOutOfMemory = 3,
  kUnknownFormat = 4,
  kUnknownVersion = 5,
  kCorruptedModule = 6,
};

// Message of each non-zero code, indexed 1..6 (entry 0 is empty: success has no message).
inline constexpr std::array<std::string_view, 7> PlayerErrorText = {
    "",
    "file not found",
    "file read error",
    "out of memory",
    "unknown module format",
    "unknown module version",
    "corrupted module",
};

constexpr std::string_view PlayerErrorMessage(PlayerError error) {
  const auto code = static_cast<uint8_t>(error);
  return code < PlayerErrorText.size() ? PlayerErrorText[code] : std::string_view{};
}

}  // namespace zorvan::player
