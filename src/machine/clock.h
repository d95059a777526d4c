#pragma once

#include <cstdint>
#include <limits>

namespace zorvan::machine {

// Virtual time in nanoseconds since the machine was switched on. Integer and deterministic:
// nothing in the emulated machine ever looks at the host's clock.
using TimeNs = int64_t;

inline constexpr TimeNs kNever = std::numeric_limits<TimeNs>::max();
inline constexpr TimeNs kNsPerUs = 1'000;
inline constexpr TimeNs kNsPerMs = 1'000'000;
inline constexpr TimeNs kNsPerSecond = 1'000'000'000;

struct VirtualClock {
  TimeNs now = 0;
};

}  // namespace zorvan::machine
