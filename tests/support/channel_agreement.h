#pragma once

// How closely the two channels of a stereo render agree in loudness, window by window: the
// measure of the effect test modules, which play the player under test on the left and the
// tracker's recording on the right.

#include <cstdint>
#include <span>

namespace zorvan::test {

inline constexpr double kAgreementWindowSeconds = 0.010;
// A window sounds when either side is within this many dB of the loudest window of the render.
inline constexpr double kSoundingRangeDb = 40;
inline constexpr double kMinimumCorrelation = 0.8;
inline constexpr double kLevelToleranceDb = 1.5;
// A side whose window levels stay within this fraction of their mean (standard deviation) is steady.
inline constexpr double kSteadyVariation = 0.05;

struct ChannelAgreement {
  int soundingWindows = 0;  // windows where either side sounds
  double correlation = 1;   // of the two sides' RMS over the sounding windows
  double levelDb = 0;       // left minus right, over the sounding windows

  // A render where nothing sounds agrees (the tests meant to stay silent on both sides).
  bool Agrees() const {
    return soundingWindows == 0 || (correlation > kMinimumCorrelation && levelDb <= kLevelToleranceDb &&
                                    levelDb >= -kLevelToleranceDb);
  }
};

// `frames`: interleaved left/right 16-bit frames at `rateHz`.
ChannelAgreement MeasureChannelAgreement(std::span<const int16_t> frames, double rateHz);

// The mean power of the loudest window of `windowSeconds` on either side, dB of full scale
// (-200 for a render of silence).
double LoudestWindowDb(std::span<const int16_t> frames, double rateHz, double windowSeconds);

}  // namespace zorvan::test
