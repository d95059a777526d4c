#pragma once

#include <array>
#include <cstdint>

#include "machine/gf1/voice.h"

namespace zorvan::machine::gf1 {

// Linear gain of each 12-bit logarithmic volume: 2^e × (256 + m) for exponent e (bits 11-8) and
// mantissa m (bits 7-0), one doubling per exponent step and linear within it. Full scale is 2^24.
inline constexpr int kGainShift = 24;
constexpr std::array<uint32_t, 4096> MakeVolumeGains() {
  std::array<uint32_t, 4096> gains{};
  for (uint32_t volume = 0; volume < gains.size(); ++volume) {
    gains[volume] = (256 + (volume & 0xFF)) << (volume >> 8);
  }
  return gains;
}
inline constexpr std::array<uint32_t, 4096> kVolumeGains = MakeVolumeGains();

// Volume steps taken off one side for its pan weight i (15 − pan on the left, pan on the right):
// round(128 × log2(15 / i)); i = 0 mutes the side.
inline constexpr int kMutedSide = -1;
inline constexpr std::array<int, 16> kPanAttenuation = {kMutedSide, 500, 372, 297, 244, 203, 169, 141,
                                                        116,        94,  75,  57,  41,  26,  13,  0};

constexpr uint32_t SideGain(uint16_t volume, int panWeight) {
  const int attenuation = kPanAttenuation[panWeight & 15];
  if (attenuation == kMutedSide) return 0;
  const int attenuated = int{volume} - attenuation;
  return kVolumeGains[attenuated < 0 ? 0 : attenuated];
}
constexpr uint32_t LeftGain(const Gf1Voice& voice) { return SideGain(voice.volume, 15 - voice.pan); }
constexpr uint32_t RightGain(const Gf1Voice& voice) { return SideGain(voice.volume, voice.pan); }

// Frames between two ramp updates for rate bits 7-6.
constexpr uint16_t RampPeriodFrames(uint8_t rate) {
  constexpr std::array<uint16_t, 4> kPeriods = {1, 8, 64, 512};
  return kPeriods[rate >> 6];
}

// One update of a running ramp: moves the volume by the increment and handles the bounds (a ramp
// stops, loops or reverses at its bound, and may flag its interrupt).
void StepRamp(Gf1Voice& voice);

}  // namespace zorvan::machine::gf1
