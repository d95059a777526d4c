#pragma once

#include <cstdint>

namespace zorvan::player {

// Interrupts after a tick at which its results reach the card: first the channels that change
// are ramped to silence, one interrupt later every voice is updated.
inline constexpr uint32_t kRampDownInterrupt = 4;
inline constexpr uint32_t kVoiceUpdateInterrupt = 5;

struct Player;

// Sets TickIncrement for a tempo (beats per minute) at the current InterruptRate: ticks per
// second are tempo * 2 / 5 for songs with the S3M tempo mode and tempo * 64 / 159 otherwise, both
// rounded down to whole ticks, or tempo * 2 / 5 to the fraction where the rules say exactTickRate.
void TempoToIncrement(Player& player, uint8_t tempo);

}  // namespace zorvan::player
