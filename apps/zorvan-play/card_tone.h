#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace zorvan::play {

// A test tone on the wavetable card, programmed by hand through its ports as a driver would:
// the card out of reset with 14 voices (44100 Hz), one cycle of a sine wave written into card
// memory through the DRAM I/O registers, and voice 0 looping over it at the frequency control
// nearest to the wanted pitch, panned to the centre and faded in by a volume ramp.
struct CardTone {
  double requestedHz = 0;
  double playedHz = 0;     // what the card makes of the frequency control it was given
  uint16_t frequency = 0;  // the frequency control written to voice 0
  int cycleSamples = 0;    // samples in the sine cycle in card memory
};

inline constexpr double kLowestToneHz = 20;
inline constexpr double kHighestToneHz = 20000;

// Programs the card of `machine` for a tone of `hz` (kLowestToneHz..kHighestToneHz, clamped).
// A machine without a card (port 0) is left alone. The tone sounds from the machine's current
// virtual time on; run the machine and take the card's frames to hear or record it.
CardTone StartCardTone(machine::Machine& machine, double hz);

}  // namespace zorvan::play
