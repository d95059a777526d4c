#include "card_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvan::play {

namespace {

constexpr int kActiveVoices = 14;
constexpr uint8_t kVoice = 0;
constexpr uint32_t kToneAddress = 0;  // byte address of the cycle in card memory
constexpr int kLargestCycle = 1024;
constexpr int kSmallestCycle = 8;
// The frequency control stays below this, so the voice moves less than 32 samples a frame.
constexpr double kLargestFrequency = 32767;

class CardPorts {
 public:
  explicit CardPorts(machine::Machine& machine) : machine_(machine), base_(machine.Config().gusPort) {}

  void Out(uint16_t offset, uint8_t value) { machine_.Out8(static_cast<uint16_t>(base_ + offset), value); }
  void Register8(uint8_t reg, uint8_t value) {
    Out(0x103, reg);
    Out(0x105, value);
  }
  void Register16(uint8_t reg, uint16_t value) {
    Out(0x103, reg);
    machine_.Out16(static_cast<uint16_t>(base_ + 0x104), value);
  }
  // An address register pair: address bits 19-7 in the high register, bits 6-0 above a zero
  // fraction in the low one.
  void Address(uint8_t highRegister, uint32_t address) {
    Register16(highRegister, static_cast<uint16_t>((address >> 7) & 0x1FFF));
    Register16(static_cast<uint8_t>(highRegister + 1), static_cast<uint16_t>((address & 0x7F) << 9));
  }
  void Dram(uint32_t address, uint8_t value) {
    Register16(0x43, static_cast<uint16_t>(address));
    Register8(0x44, static_cast<uint8_t>(address >> 16));
    Out(0x107, value);
  }

 private:
  machine::Machine& machine_;
  uint16_t base_;
};

}  // namespace

CardTone StartCardTone(machine::Machine& machine, double hz) {
  CardTone tone;
  tone.requestedHz = std::clamp(hz, kLowestToneHz, kHighestToneHz);
  if (machine.Config().gusPort == 0) return tone;  // no card in this machine
  const double rateHz = double(machine::kGf1VoiceClockHz) / kActiveVoices;
  // The longest cycle whose frequency control still fits: the finer the pitch steps.
  tone.cycleSamples = kLargestCycle;
  while (tone.cycleSamples > kSmallestCycle &&
         tone.requestedHz * 1024 * tone.cycleSamples / rateHz > kLargestFrequency) {
    tone.cycleSamples /= 2;
  }
  const double control = std::round(tone.requestedHz * 1024 * tone.cycleSamples / rateHz);
  tone.frequency = static_cast<uint16_t>(std::clamp(control, 1.0, kLargestFrequency));
  tone.playedHz = rateHz * tone.frequency / 1024 / tone.cycleSamples;

  CardPorts card(machine);
  card.Register8(0x4C, 0x00);  // master reset
  card.Register8(0x4C, 0x01);  // running, DAC still off
  card.Register8(0x0E, static_cast<uint8_t>(0xC0 | (kActiveVoices - 1)));
  for (int voice = 0; voice < 32; ++voice) {
    card.Out(0x102, static_cast<uint8_t>(voice));
    card.Register8(0x00, 0x03);
    card.Register8(0x0D, 0x03);
  }
  // One cycle and, after it, its first sample again: the card interpolates towards the sample
  // after the loop end.
  for (int i = 0; i <= tone.cycleSamples; ++i) {
    const double s = std::sin(2 * std::numbers::pi * (i % tone.cycleSamples) / tone.cycleSamples);
    const auto byte = static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * s)));
    card.Dram(kToneAddress + static_cast<uint32_t>(i), byte);
  }
  card.Out(0x102, kVoice);
  card.Register8(0x0C, 7);        // the centre
  card.Register16(0x09, 0x4000);  // silence, then a ramp up to E8xxh in about 2 ms
  card.Register8(0x06, 0x1F);
  card.Register8(0x07, 0x40);
  card.Register8(0x08, 0xE8);
  card.Address(0x02, kToneAddress);                                             // loop start
  card.Address(0x04, kToneAddress + static_cast<uint32_t>(tone.cycleSamples));  // end
  card.Address(0x0A, kToneAddress);                                             // current position
  card.Register16(0x01, tone.frequency);
  card.Register8(0x00, 0x08);  // run forwards, looping
  card.Register8(0x0D, 0x00);  // ramp up
  card.Out(0x000, 0x00);       // line output on
  card.Register8(0x4C, 0x03);  // running, DAC on
  return tone;
}

}  // namespace zorvan::play
