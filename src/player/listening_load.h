#pragma once

// The stand-alone player's own loading step. The programming interface the intro uses refuses
// every file that comes up short and places samples as they stand; a listener is better served
// by a file cut inside its sample data playing (with the missing part silent), and by a song
// bigger than the card fitted to it.

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "player/loader/player_error.h"
#include "player/player.h"

namespace zorvan::player {

struct LoadChoices {
  bool playCutFiles = false;  // a file missing only part of its sample data loads
  bool fitToCard = false;     // a song with more sample data than the card holds is fitted
};

// Loads as LoadHostModule does, then as `choices` allow. A file cut anywhere but in its sample
// data stays refused (6). The player's notes tell what was missing and what was fitted.
PlayerError LoadForListening(machine::Machine& machine, Player& player, const std::string& hostPath,
                             uint8_t useDma, const LoadChoices& choices);

// File bytes of sample data the loaded file lacks.
uint64_t MissingSampleBytes(const LoadNotes& notes);
// Whether a sample the load met got no place on the card.
bool AnySampleLeftOut(const LoadNotes& notes);

}  // namespace zorvan::player
