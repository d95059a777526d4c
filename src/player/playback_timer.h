#pragma once

#include <cstdint>

namespace zorvan::player {

struct Player;
struct GusConfig;

// In PC-timer mode every 55th interrupt goes to the system's own timer handler, so its clock
// still advances about 18.2 times a second.
inline constexpr uint16_t kBiosChainInterval = 55;

// The interrupt StartPlayback installs for a card configuration and its timer choice: which timer
// runs, the rate the tempo conversion counts with, and the true time between two interrupts.
struct PlaybackClock {
  uint8_t useCardTimer = 0;    // 1 = the card's timer 1
  uint16_t interruptRate = 0;  // 1250 or 1000
  double periodSeconds = 0;    // 800 us, or the PC timer's 1193 input cycles
};
PlaybackClock PlaybackClockFor(const GusConfig& config, uint8_t cardTimer);

// Sets up the engine for the loaded song and installs the playback interrupt. `volumeScale` 255
// scales the volume by channel count, any other v by (v + 16) / 64; `panSeparation` (signed) is
// how far the left and right default pans sit from the centre; `cardTimer` non-zero asks for the
// card's timer 1 (1250 Hz), which needs a configured interrupt line -- otherwise the PC timer
// runs at about 1000 Hz. Called only while stopped.
void StartPlayback(Player& player, uint8_t volumeScale, uint8_t panSeparation, uint8_t cardTimer);

// Removes the interrupt, gives the timer back to the system and stops the song's voices. Does
// nothing while stopped.
void StopPlayback(Player& player);

// The playback interrupt, once per timer interrupt (installed by StartPlayback).
void PlaybackInterrupt(Player& player);

}  // namespace zorvan::player
