#pragma once

#include <cstdint>

namespace zorvan::machine::gf1 {

// Voice control register (00h).
inline constexpr uint8_t kVoiceStopped = 0x01;        // reads 1 while the voice is stopped
inline constexpr uint8_t kVoiceStop = 0x02;           // write 1 to stop it
inline constexpr uint8_t kVoice16Bit = 0x04;          // 16-bit sample data
inline constexpr uint8_t kVoiceLoop = 0x08;           // loop from the end to the loop start
inline constexpr uint8_t kVoiceBidirectional = 0x10;  // with loop: reverse at both ends
inline constexpr uint8_t kVoiceIrqEnable = 0x20;      // interrupt at the boundary
inline constexpr uint8_t kVoiceDown = 0x40;           // the address runs downwards
inline constexpr uint8_t kVoiceIrqPending = 0x80;

// Volume ramp control register (0Dh).
inline constexpr uint8_t kRampStopped = 0x01;
inline constexpr uint8_t kRampStop = 0x02;
inline constexpr uint8_t kRampRollOver = 0x04;  // the voice runs on past its end (with an interrupt)
inline constexpr uint8_t kRampLoop = 0x08;
inline constexpr uint8_t kRampBidirectional = 0x10;
inline constexpr uint8_t kRampIrqEnable = 0x20;
inline constexpr uint8_t kRampDown = 0x40;
inline constexpr uint8_t kRampIrqPending = 0x80;

// Address registers are 20.9 fixed point: the high register holds address bits 19-7 in its bits
// 12-0, the low register bits 6-0 in its bits 15-9 and the 9-bit fraction in bits 8-0. The card
// keeps one more fraction bit inside, so a frequency control value FC moves the address by exactly
// FC/1024 samples per frame; interpolation uses the upper 9 fraction bits.
inline constexpr int kPositionFractionBits = 10;
inline constexpr int32_t kPositionMask = (1 << 30) - 1;

// The sample (byte, or word of a 16-bit voice) an address points at.
constexpr uint32_t SampleAddress(int32_t position) {
  return (static_cast<uint32_t>(position) >> kPositionFractionBits) & 0xFFFFF;
}

constexpr uint16_t AddressHighRegister(int32_t position) {
  return static_cast<uint16_t>((static_cast<uint32_t>(position) >> 17) & 0x1FFF);
}
constexpr uint16_t AddressLowRegister(int32_t position) {
  return static_cast<uint16_t>(static_cast<uint32_t>(position) >> 1);
}
constexpr int32_t WithAddressHigh(int32_t position, uint16_t high) {
  return static_cast<int32_t>((static_cast<uint32_t>(position) & 0x1FFFF) | (uint32_t{high & 0x1FFFu} << 17));
}
constexpr int32_t WithAddressLow(int32_t position, uint16_t low) {
  return static_cast<int32_t>((static_cast<uint32_t>(position) & ~0x1FFFFu & kPositionMask) |
                              (uint32_t{low} << 1));
}

// The DRAM byte that holds word `address` of a 16-bit voice: the 256 KB bank stays, the offset
// within it doubles.
constexpr uint32_t WordAddressToByte(uint32_t address) {
  return (address & 0xC0000) | ((address & 0x1FFFF) << 1);
}

// One of the 32 voices: what its registers hold and how far its ramp has counted.
struct Gf1Voice {
  int32_t position = 0;    // current address, 20.10
  int32_t loopStart = 0;   // 20.10
  int32_t end = 0;         // 20.10
  uint16_t frequency = 0;  // FC: the address moves FC/1024 samples per frame
  uint8_t control = kVoiceStopped;
  uint16_t volume = 0;    // 12-bit logarithmic: bits 11-8 exponent, 7-0 mantissa
  uint8_t rampRate = 0;   // bits 5-0 increment, bits 7-6 update every 1, 8, 64 or 512 frames
  uint8_t rampStart = 0;  // lower bound, compared with volume bits 11-4
  uint8_t rampEnd = 0;    // upper bound, likewise
  uint8_t rampControl = kRampStopped;
  uint8_t pan = 7;             // 0 left .. 15 right
  uint16_t rampCountdown = 1;  // frames until the ramp's next update

  bool Running() const { return (control & (kVoiceStopped | kVoiceStop)) == 0; }
  bool Ramping() const { return (rampControl & (kRampStopped | kRampStop)) == 0; }
};

// The voice's address reached its end (upwards) or loop start (downwards): loops, reverses, runs
// on or stops, and flags the boundary interrupt. Returns the corrected position.
int32_t VoiceBoundary(Gf1Voice& voice, int32_t position);

}  // namespace zorvan::machine::gf1
