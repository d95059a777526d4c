#pragma once

#include <cstdint>
#include <vector>

#include "xm_file.h"

namespace zorvan::song_maker {

// Instrument numbers as the patterns use them (1-based, as in the file).
enum InstrumentNumber : uint8_t {
  kKick = 1,
  kSnare,
  kClap,
  kClosedHat,
  kOpenHat,
  kCrash,
  kTom,
  kRim,
  kRiser,
  kBass,
  kPad,
  kStab,
  kBell,
  kGlass,
  kPulseLead,
  kSawLead,
};
inline constexpr unsigned kEmptyInstruments = 5;

// A small deterministic noise source (xorshift), seeded once per song.
struct Noise {
  uint32_t state;  // never 0
  // Uniform in -1..1.
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// The sixteen sounding instruments, then the empty ones.
std::vector<Instrument> MakeInstruments(Noise& noise);

}  // namespace zorvan::song_maker
