#pragma once

#include <array>
#include <cstdint>

#include "player/gus/gus_state.h"

namespace zorvan::player {

// Card volume per linear level 0..256, in the card's 16-bit volume form (12-bit logarithmic value
// in bits 15-4: exponent and mantissa). Hand-tuned rather than computed: within one exponent the
// mantissa climbs by a fixed step per level (about 24, 12, 6, 3 and 1.5 for exponents B..F), the
// step halving from one exponent to the next, so the output amplitude follows the level. Listed
// here as the 12-bit values; entry 0 (4000h) is silence, entry 256 (F7F0h) full volume.
// clang-format off
inline constexpr std::array<uint16_t, kVolumeLevels> VolumeCurve = [] {
  constexpr uint16_t kTwelveBit[kVolumeLevels] = {
      0x400, 0x700, 0x7FF, 0x8FF, 0x940, 0x9C0, 0x9FF, 0xA40,  // 0
      0xA60, 0xAA0, 0xAC0, 0xAFF, 0xB10, 0xB30, 0xB40, 0xB60,  // 8
      0xB70, 0xB90, 0xBA0, 0xBC0, 0xBD0, 0xBF0, 0xBFF, 0xC10,  // 16
      0xC18, 0xC28, 0xC30, 0xC40, 0xC48, 0xC58, 0xC60, 0xC70,  // 24
      0xC78, 0xC88, 0xC90, 0xCA0, 0xCA8, 0xCB8, 0xCC0, 0xCD0,  // 32
      0xCD8, 0xCE8, 0xCF0, 0xCFF, 0xD04, 0xD0C, 0xD10, 0xD18,  // 40
      0xD1C, 0xD24, 0xD28, 0xD30, 0xD34, 0xD3C, 0xD40, 0xD48,  // 48
      0xD4C, 0xD54, 0xD58, 0xD60, 0xD64, 0xD6C, 0xD70, 0xD78,  // 56
      0xD7C, 0xD84, 0xD88, 0xD90, 0xD94, 0xD9C, 0xDA0, 0xDA8,  // 64
      0xDAC, 0xDB4, 0xDB8, 0xDC0, 0xDC4, 0xDCC, 0xDD0, 0xDD8,  // 72
      0xDDC, 0xDE4, 0xDE8, 0xDF0, 0xDF4, 0xDFC, 0xDFF, 0xE04,  // 80
      0xE06, 0xE0A, 0xE0C, 0xE10, 0xE12, 0xE16, 0xE18, 0xE1C,  // 88
      0xE1E, 0xE22, 0xE24, 0xE28, 0xE2A, 0xE2E, 0xE30, 0xE34,  // 96
      0xE36, 0xE3A, 0xE3C, 0xE40, 0xE42, 0xE46, 0xE48, 0xE4C,  // 104
      0xE4E, 0xE52, 0xE54, 0xE58, 0xE5A, 0xE5E, 0xE60, 0xE64,  // 112
      0xE66, 0xE6A, 0xE6C, 0xE70, 0xE72, 0xE76, 0xE78, 0xE7C,  // 120
      0xE7E, 0xE82, 0xE84, 0xE88, 0xE8A, 0xE8E, 0xE90, 0xE94,  // 128
      0xE96, 0xE9A, 0xE9C, 0xEA0, 0xEA2, 0xEA6, 0xEA8, 0xEAC,  // 136
      0xEAE, 0xEB2, 0xEB4, 0xEB8, 0xEBA, 0xEBE, 0xEC0, 0xEC4,  // 144
      0xEC6, 0xECA, 0xECC, 0xED0, 0xED2, 0xED6, 0xED8, 0xEDC,  // 152
      0xEDE, 0xEE2, 0xEE4, 0xEE8, 0xEEA, 0xEEE, 0xEF0, 0xEF4,  // 160
      0xEF6, 0xEFA, 0xEFC, 0xEFF, 0xF01, 0xF03, 0xF04, 0xF06,  // 168
      0xF07, 0xF09, 0xF0A, 0xF0C, 0xF0D, 0xF0F, 0xF10, 0xF12,  // 176
      0xF13, 0xF15, 0xF16, 0xF18, 0xF19, 0xF1B, 0xF1C, 0xF1E,  // 184
      0xF1F, 0xF21, 0xF22, 0xF24, 0xF25, 0xF27, 0xF28, 0xF2A,  // 192
      0xF2B, 0xF2D, 0xF2E, 0xF30, 0xF31, 0xF33, 0xF34, 0xF36,  // 200
      0xF37, 0xF39, 0xF3A, 0xF3C, 0xF3D, 0xF3F, 0xF40, 0xF42,  // 208
      0xF43, 0xF45, 0xF46, 0xF48, 0xF49, 0xF4B, 0xF4C, 0xF4E,  // 216
      0xF4F, 0xF51, 0xF52, 0xF54, 0xF55, 0xF57, 0xF58, 0xF5A,  // 224
      0xF5B, 0xF5D, 0xF5E, 0xF60, 0xF61, 0xF63, 0xF64, 0xF66,  // 232
      0xF67, 0xF69, 0xF6A, 0xF6C, 0xF6D, 0xF6F, 0xF70, 0xF72,  // 240
      0xF73, 0xF75, 0xF76, 0xF78, 0xF79, 0xF7B, 0xF7C, 0xF7E,  // 248
      0xF7F,  // 256
  };
  std::array<uint16_t, kVolumeLevels> curve{};
  for (int i = 0; i < kVolumeLevels; ++i) curve[i] = static_cast<uint16_t>(kTwelveBit[i] << 4);
  return curve;
}();
// clang-format on

// Automatic volume scale by channel count (index = channels - 1): the more voices add up, the
// lower the top of the curve. 64 leaves it as it is.
inline constexpr std::array<uint8_t, kCardVoices> ChannelCountFactor = {
    64, 64, 64, 64, 64,  // 1-5
    63, 63,              // 6-7
    62, 62,              // 8-9
    61, 61,              // 10-11
    60, 60,              // 12-13
    59, 59,              // 14-15
    58, 58, 58,          // 16-18
    57, 57, 57,          // 19-21
    56, 56, 56, 56,      // 22-25
    55, 55, 55, 55,      // 26-29
    54, 54, 54,          // 30-32
};

// Dividend of the frequency conversion per active voice count 0..32. Each entry times the card's
// output rate at that count (617400 / max(voices, 14) Hz) is about 1.466e10, so that
// entry / period = 1024 x played frequency / output rate, the card's frequency-control value.
// Fewer than 14 voices run at the 14-voice rate.
inline constexpr std::array<uint32_t, kCardVoices + 1> FrequencyConstantTable = {
    332528, 332528, 332528, 332528, 332528, 332528, 332528, 332528,          // 0-7
    332528, 332528, 332528, 332528, 332528, 332528, 332528,                  // 8-14
    355935, 379909, 403981, 427537, 451216, 474580, 498793, 521869, 547183,  // 15-23
    570604, 593705, 618756, 640372, 663553, 688475, 711870, 736910, 759819,  // 24-32
};

// Fills ScaledVolumeTable from VolumeCurve compressed by factor / 64 above the silence level:
// entry i = curve[0] + ((curve[i] - curve[0]) x factor >> 6), the sum kept to 16 bits.
void BuildScaledVolumeTable(GusState& gus, uint8_t factor);

// The card volume for an engine level; levels above 256 are taken as 256.
inline uint16_t CardVolume(const GusState& gus, uint32_t level) {
  return gus.ScaledVolumeTable[level < kVolumeLevels ? level : kVolumeLevels - 1];
}

// The card's frequency-control value for a period the engine has already clamped to its limits:
// FrequencyConstant / period, of which the card takes the low 16 bits. A period of 0 is taken as 1.
inline uint16_t FrequencyControlValue(uint32_t frequencyConstant, uint32_t period) {
  return static_cast<uint16_t>(frequencyConstant / (period != 0 ? period : 1));
}

// Pan position 0 (left)..15 (right) for a panning 0..255.
inline constexpr uint8_t CardPan(uint8_t panning) { return static_cast<uint8_t>(panning >> 4); }

}  // namespace zorvan::player
