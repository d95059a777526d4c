#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/machine.h"

namespace zorvan::machine::testing {

// Plain port access to a GF1 card for behaviour tests: what a driver would write, one register at
// a time, with no driver code involved.
class Gf1Ports {
 public:
  explicit Gf1Ports(Machine& machine) : machine_(machine), base_(machine.Config().gusPort) {}

  void Write8(uint8_t reg, uint8_t value) {
    machine_.Out8(Port(0x103), reg);
    machine_.Out8(Port(0x105), value);
  }
  void Write16(uint8_t reg, uint16_t value) {
    machine_.Out8(Port(0x103), reg);
    machine_.Out16(Port(0x104), value);
  }
  uint8_t Read8(uint8_t reg) {
    machine_.Out8(Port(0x103), reg);
    return machine_.In8(Port(0x105));
  }
  uint16_t Read16(uint8_t reg) {
    machine_.Out8(Port(0x103), reg);
    return machine_.In16(Port(0x104));
  }
  void SelectVoice(uint8_t voice) { machine_.Out8(Port(0x102), voice); }
  // A 20-bit address (bytes, or words of a 16-bit voice) with a 9-bit fraction into the high and
  // low registers of a pair (02h/03h, 04h/05h, 0Ah/0Bh).
  void WriteAddress(uint8_t highReg, uint32_t address, uint16_t fraction = 0) {
    Write16(highReg, static_cast<uint16_t>((address >> 7) & 0x1FFF));
    Write16(static_cast<uint8_t>(highReg + 1),
            static_cast<uint16_t>(((address & 0x7F) << 9) | (fraction & 0x1FF)));
  }
  void PokeDram(uint32_t address, uint8_t value) {
    Write16(0x43, static_cast<uint16_t>(address));
    Write8(0x44, static_cast<uint8_t>(address >> 16));
    machine_.Out8(Port(0x107), value);
  }
  uint8_t PeekDram(uint32_t address) {
    Write16(0x43, static_cast<uint16_t>(address));
    Write8(0x44, static_cast<uint8_t>(address >> 16));
    return machine_.In8(Port(0x107));
  }
  // Out of reset with the DAC and interrupts on, line out on and the latches enabled.
  void PowerUp(uint8_t activeVoices = 14) {
    Write8(0x4C, 0x07);
    machine_.Out8(Port(0x000), 0x08);
    Write8(0x0E, static_cast<uint8_t>(0xC0 | (activeVoices - 1)));
  }
  // Voice `voice` playing 8- or 16-bit data from `start` to `end` (loop start `loop`) at the
  // given frequency control, volume register value and pan; mode = the voice control byte.
  struct VoiceSetup {
    uint32_t start = 0;
    uint32_t loop = 0;
    uint32_t end = 0;
    uint16_t frequency = 1024;
    uint16_t volume = 0xF000;
    uint8_t pan = 0;
    uint8_t mode = 0x08;
  };
  void StartVoice(uint8_t voice, const VoiceSetup& setup) {
    SelectVoice(voice);
    Write8(0x00, 0x03);
    Write8(0x0D, 0x03);
    Write8(0x0C, setup.pan);
    Write16(0x09, setup.volume);
    WriteAddress(0x02, setup.loop);
    WriteAddress(0x04, setup.end);
    WriteAddress(0x0A, setup.start);
    Write16(0x01, setup.frequency);
    Write8(0x00, setup.mode);
  }
  // Everything rendered so far, interleaved left/right.
  std::vector<int16_t> Take() {
    std::vector<int16_t> frames;
    while (machine_.Card().TakeFrames(frames) != 0) {
    }
    return frames;
  }
  uint16_t Port(uint16_t offset) const { return static_cast<uint16_t>(base_ + offset); }

 private:
  Machine& machine_;
  uint16_t base_;
};

inline std::vector<int16_t> Channel(std::span<const int16_t> frames, int side) {
  std::vector<int16_t> values;
  for (size_t i = static_cast<size_t>(side); i < frames.size(); i += 2) values.push_back(frames[i]);
  return values;
}

}  // namespace zorvan::machine::testing
