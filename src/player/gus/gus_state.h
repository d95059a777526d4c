#pragma once

#include <array>
#include <cstdint>

#include "machine/cpu.h"

namespace zorvan::player {

// Where the card sits. Written by the setters before a module is loaded; read by everything that
// touches the card.
struct GusConfig {
  uint16_t port = 0x220;  // base port P; 0 = no card: the driver then touches none of its ports
  uint16_t irq = 0;       // interrupt line 0..15; 0 = none (the PC timer drives playback)
  uint16_t dma = 0;       // DMA channel 0..7 for uploads; 0 = none (uploads by programmed I/O)
};

inline constexpr int kCardVoices = 32;
inline constexpr int kVolumeLevels = 257;       // engine volume levels 0..256
inline constexpr int kUltrasndValueBytes = 13;  // 12 characters and a zero byte

// The driver's state: the card configuration, the conversion tables the current song uses, the
// upload state of the current load and the playback interrupt. Everything starts at zero except
// the configuration defaults, as the rest of the player relies on.
//
// Names: every field here is a program-wide variable of the DOS program's driver, and those are
// capitalised (`ActiveVoices`, `TickPhase`, as the intro's `MusicEnabled`); fields of records,
// parameters and locals are lower camel case (`Config.port`, `channelCount`).
struct GusState {
  GusConfig Config;

  // Voices the card is told to run: the song's channel count, at least 14; 14..32.
  uint8_t ActiveVoices = 0;
  // The value of ULTRASND, at most 12 characters and a zero byte; first byte 0 = not found.
  std::array<char, kUltrasndValueBytes> UltrasndValue{};

  // Dividend of the frequency conversion for the current voice count (332528..759819).
  uint32_t FrequencyConstant = 0;
  // Card volume (16-bit, logarithmic in the upper 12 bits) per engine level 0..256; all zero until
  // playback has been started once.
  std::array<uint16_t, kVolumeLevels> ScaledVolumeTable{};

  // Upload mode of the current load: 1 = DMA, 0 = byte by byte through the memory registers.
  uint8_t UseDma = 0;
  // 1 once the priming DMA transfers after the last reset have been made.
  uint8_t DmaPrimed = 0;

  // --- Playback interrupt ------------------------------------------------------------------
  uint8_t UseCardTimer = 0;     // 1 = the card's timer 1 drives playback, 0 = the PC timer
  uint16_t InterruptRate = 0;   // interrupts per second: 1250 (card timer) or 1000 (PC timer)
  uint32_t TickIncrement = 0;   // fraction of a tick per interrupt, units of 2^-32
  uint32_t TickPhase = 0;       // phase accumulator; a carry out of bit 31 is a tick
  uint32_t SubTickCount = 0;    // interrupts since the last tick
  uint32_t InterruptCount = 0;  // interrupts serviced since playback started
  // PC timer only: interrupts left until the old handler runs, 55..1.
  uint16_t BiosChainCountdown = 0;
  machine::InterruptHandler SavedTimerVector;  // the vector the handler replaced
  uint8_t SavedMixer = 0;                      // mixer byte read from P+0 at start, written back at stop
  // 1 from the moment the handler is installed until it is removed. The interrupt count alone
  // cannot tell a stop right after the start (no interrupt serviced yet) from a stop while stopped.
  uint8_t HandlerInstalled = 0;
  uint8_t TimerVector = 0;  // vector number the handler occupies while installed
};

}  // namespace zorvan::player
