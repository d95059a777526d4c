#pragma once

#include <array>
#include <cstdint>

#include "player/engine/engine_state.h"

namespace zorvan::player {

// Compile-time helpers for the generated tables; the series converge to well below the rounding
// step of every entry.
namespace table_math {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kLn2 = 0.69314718055994530942;

constexpr double Sin(double x) {
  while (x > kPi) x -= 2 * kPi;
  while (x < -kPi) x += 2 * kPi;
  double term = x;
  double sum = x;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double Exp(double x) {
  double term = 1;
  double sum = 1;
  for (int n = 1; n < 40; ++n) {
    term *= x / n;
    sum += term;
  }
  return sum;
}

// Half away from zero, by hand: std::lround is no constexpr.
constexpr int32_t RoundToInt(double x) {
  return x >= 0 ? static_cast<int32_t>(x + 0.5)     // NOLINT(bugprone-incorrect-roundings)
                : -static_cast<int32_t>(-x + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace table_math

inline constexpr int kWaveformLength = 256;
using WaveformTable = std::array<int16_t, kWaveformLength>;

// Entry i = round(256 * sin(2 * pi * i / 256)).
inline constexpr WaveformTable kSineTable = [] {
  WaveformTable table{};
  for (int i = 0; i < kWaveformLength; ++i) {
    table[i] =
        static_cast<int16_t>(table_math::RoundToInt(256 * table_math::Sin(2 * table_math::kPi * i / 256)));
  }
  return table;
}();

// Entry i = 256 - 2i.
inline constexpr WaveformTable kRampDownTable = [] {
  WaveformTable table{};
  for (int i = 0; i < kWaveformLength; ++i) table[i] = static_cast<int16_t>(256 - 2 * i);
  return table;
}();

// 256 for the first half, -256 for the second.
inline constexpr WaveformTable kSquareTable = [] {
  WaveformTable table{};
  for (int i = 0; i < kWaveformLength; ++i) table[i] = static_cast<int16_t>(i < 128 ? 256 : -256);
  return table;
}();

// A fixed noise table in -256..255: twelve chosen values, then a 32-bit linear congruential
// sequence (x = x * 1664525 + 1013904223 from seed 12, entry = (x >> 23) - 256).
inline constexpr WaveformTable kRandomTable = [] {
  WaveformTable table{};
  constexpr std::array<int16_t, 12> kStart = {-256, -240, 184, -153, -117, 87,
                                              -93,  -174, -66, -39,  -215, -13};
  for (int i = 0; i < 12; ++i) table[i] = kStart[i];
  uint32_t x = 12;
  for (int i = 12; i < kWaveformLength; ++i) {
    x = x * 1664525u + 1013904223u;
    table[i] = static_cast<int16_t>(static_cast<int32_t>(x >> 23) - 256);
  }
  return table;
}();

// Entry i = -256 + 2i.
inline constexpr WaveformTable kRampUpTable = [] {
  WaveformTable table{};
  for (int i = 0; i < kWaveformLength; ++i) table[i] = static_cast<int16_t>(-256 + 2 * i);
  return table;
}();

constexpr const WaveformTable& WaveformOf(Waveform waveform) {
  switch (waveform) {
    case Waveform::Sine:
      return kSineTable;
    case Waveform::RampDown:
      return kRampDownTable;
    case Waveform::Square:
      return kSquareTable;
    case Waveform::Random:
      return kRandomTable;
    case Waveform::RampUp:
      return kRampUpTable;
  }
  return kSineTable;
}

// Periods of one octave in 1/64 semitones: entry k = round(1712 * 2^(-k / 768)), k = 0..768.
inline constexpr int kPitchTableLength = 769;
inline constexpr std::array<uint16_t, kPitchTableLength> kPitchTable = [] {
  std::array<uint16_t, kPitchTableLength> table{};
  for (int k = 0; k < kPitchTableLength; ++k) {
    table[k] =
        static_cast<uint16_t>(table_math::RoundToInt(1712 * table_math::Exp(-k * table_math::kLn2 / 768)));
  }
  return table;
}();

// Semitone of a period normalised to 0..1813: the smallest s in 0..10 with n >= 2 * P[s] over
// the Amiga periods P of C..A# in octave 1, else 11 (B).
inline constexpr int kSemitoneTableLength = 1814;
inline constexpr std::array<uint8_t, kSemitoneTableLength> kSemitoneTable = [] {
  constexpr std::array<int, 11> kAmigaPeriods = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480};
  std::array<uint8_t, kSemitoneTableLength> table{};
  for (int n = 0; n < kSemitoneTableLength; ++n) {
    uint8_t semitone = 11;
    for (int s = 0; s < 11; ++s) {
      if (n >= 2 * kAmigaPeriods[s]) {
        semitone = static_cast<uint8_t>(s);
        break;
      }
    }
    table[n] = semitone;
  }
  return table;
}();

}  // namespace zorvan::player
