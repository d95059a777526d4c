#pragma once

#include <cstdint>

namespace zorvan::player {

struct Player;

// Playback start: the engine variables from the loaded song (speed, tempo and its tick increment,
// global volume, position), with interrupts still enabled.
void InitEngineVariables(Player& player);
// Playback start, with interrupts disabled: clears all 32 channel records, gives the song's
// channels their initial values and writes each channel's default pan to its voice.
void InitChannels(Player& player, uint8_t panSeparation);

// The four entry points of the playback interrupt.
void AgeChannels(Player& player);      // every interrupt
void PlayerTick(Player& player);       // when a tick is due
void RampDownPass(Player& player);     // fourth interrupt after a tick
void VoiceUpdatePass(Player& player);  // fifth interrupt after a tick

// Moves the song to row 0 of an order (-1 = the current one); an order past the song's end is
// ignored. The caller holds the playback interrupt off.
void RestartAtOrder(Player& player, int16_t order);
// Index of the order being played, never below 0.
uint16_t PlayingOrder(const Player& player);

}  // namespace zorvan::player
