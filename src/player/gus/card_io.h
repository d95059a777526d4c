#pragma once

#include <cstdint>

#include "player/player.h"

namespace zorvan::player {

// The card's ports, as offsets from its base port P.
namespace card_port {
inline constexpr uint16_t kMixer = 0x000;      // write: mixer control; read: a short bus delay
inline constexpr uint16_t kIrqStatus = 0x006;  // bit 2 = timer 1 pending
inline constexpr uint16_t kTimerIndex = 0x008;
inline constexpr uint16_t kTimerData = 0x009;
inline constexpr uint16_t kLatch = 0x00B;  // IRQ or DMA latch, as mixer bit 6 chooses
inline constexpr uint16_t kRegisterControl = 0x00F;
inline constexpr uint16_t kVoiceSelect = 0x102;
inline constexpr uint16_t kRegisterSelect = 0x103;
inline constexpr uint16_t kData16 = 0x104;    // low byte here, high byte at +105h
inline constexpr uint16_t kDataHigh = 0x105;  // every 8-bit register
inline constexpr uint16_t kDramData = 0x107;
}  // namespace card_port

// The card's registers, reached through the register-select port.
namespace card_reg {
inline constexpr uint8_t kVoiceControl = 0x00;  // 03h stops the voice
inline constexpr uint8_t kFrequency = 0x01;
inline constexpr uint8_t kLoopStartHigh = 0x02;
inline constexpr uint8_t kLoopStartLow = 0x03;
inline constexpr uint8_t kEndHigh = 0x04;
inline constexpr uint8_t kEndLow = 0x05;
inline constexpr uint8_t kRampRate = 0x06;
inline constexpr uint8_t kRampStart = 0x07;  // takes the high byte of a 16-bit write
inline constexpr uint8_t kRampEnd = 0x08;    // likewise
inline constexpr uint8_t kCurrentVolume = 0x09;
inline constexpr uint8_t kPositionHigh = 0x0A;
inline constexpr uint8_t kPositionLow = 0x0B;
inline constexpr uint8_t kPan = 0x0C;
inline constexpr uint8_t kRampControl = 0x0D;  // 03h stop, 00h up, 40h down
inline constexpr uint8_t kActiveVoices = 0x0E;
inline constexpr uint8_t kDmaControl = 0x41;  // reading clears its interrupt
inline constexpr uint8_t kDmaStart = 0x42;
inline constexpr uint8_t kDramAddressLow = 0x43;
inline constexpr uint8_t kDramAddressHigh = 0x44;
inline constexpr uint8_t kTimerControl = 0x45;
inline constexpr uint8_t kTimer1Count = 0x46;
inline constexpr uint8_t kSamplingControl = 0x49;  // reading clears its interrupt
inline constexpr uint8_t kReset = 0x4C;
inline constexpr uint8_t kVoiceControlRead = 0x80;  // bit 0: the voice has stopped
inline constexpr uint8_t kFrequencyRead = 0x81;
inline constexpr uint8_t kPositionHighRead = 0x8A;
inline constexpr uint8_t kPositionLowRead = 0x8B;
inline constexpr uint8_t kIrqSource = 0x8F;  // reading clears a pending voice interrupt
}  // namespace card_reg

// Every card access goes through these. With no card configured (port 0) nothing is touched and
// reads give 0, so a missing ULTRASND can never poke whatever sits at the bottom of I/O space.
inline void CardOut8(Player& player, uint16_t offset, uint8_t value) {
  const uint16_t base = player.gus.Config.port;
  if (base != 0) player.platform.Out8(static_cast<uint16_t>(base + offset), value);
}

inline void CardOut16(Player& player, uint16_t offset, uint16_t value) {
  const uint16_t base = player.gus.Config.port;
  if (base != 0) player.platform.Out16(static_cast<uint16_t>(base + offset), value);
}

inline uint8_t CardIn8(Player& player, uint16_t offset) {
  const uint16_t base = player.gus.Config.port;
  return base != 0 ? player.platform.In8(static_cast<uint16_t>(base + offset)) : 0;
}

inline void SelectRegister(Player& player, uint8_t reg) { CardOut8(player, card_port::kRegisterSelect, reg); }

inline void WriteRegister8(Player& player, uint8_t reg, uint8_t value) {
  SelectRegister(player, reg);
  CardOut8(player, card_port::kDataHigh, value);
}

inline void WriteRegister16(Player& player, uint8_t reg, uint16_t value) {
  SelectRegister(player, reg);
  CardOut16(player, card_port::kData16, value);
}

inline uint16_t ReadRegister16(Player& player, uint8_t reg) {
  SelectRegister(player, reg);
  const uint16_t base = player.gus.Config.port;
  return base != 0 ? player.platform.In16(static_cast<uint16_t>(base + card_port::kData16)) : 0;
}

inline uint8_t ReadRegister8(Player& player, uint8_t reg) {
  SelectRegister(player, reg);
  return CardIn8(player, card_port::kDataHigh);
}

// Reads of P+0 whose value is dropped: the card's settling time between accesses.
inline void DelayReads(Player& player, int count) {
  for (int i = 0; i < count; ++i) CardIn8(player, card_port::kMixer);
}

}  // namespace zorvan::player
