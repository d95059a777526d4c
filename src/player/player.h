#pragma once

#include "platform/platform.h"
#include "player/engine/engine_state.h"
#include "player/engine/play_rules.h"
#include "player/gus/gus_state.h"
#include "player/loader/load_notes.h"
#include "player/loader/song.h"

namespace zorvan::player {

// Everything the player keeps, for one emulated machine. Every routine of the loader, the engine
// and the driver takes this context; nothing of the player lives anywhere else.
struct Player {
  explicit Player(platform::Platform& platformIn) : platform(platformIn) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  platform::Platform& platform;
  LoaderState loader;
  Song song;
  EngineState engine;
  GusState gus;
  // The rules the engine plays effects by: the intro's unless a stand-alone player chooses the
  // tracker's (UsePlayRules) after the song has loaded. A stand-alone player sets `ruleSet` before
  // the load too, for the switches that change what loads.
  RuleSet ruleSet = RuleSet::kIntro;
  PlayRules rules;
  // Channels a listener has silenced in the stand-alone player (bit c for channel c; never set in
  // the intro): the song runs on, their voices are held at silence. `mutedAsSent` is what the
  // voice passes last gave the card, so muting and unmuting ramp from where the voice really is.
  // A channel's background notes are its notes too: `backgroundMutedAsSent` (bit n for
  // backgroundNotes[n]) is what the passes last gave their voices.
  uint32_t mutedChannels = 0;
  uint32_t mutedAsSent = 0;
  uint32_t backgroundMutedAsSent = 0;
  // The order and row whose notes the card was last given: the engine decodes a row five timer
  // interrupts (4 ms) before the voice pass sends it, so a display that shows what sounds reads
  // these (set by every voice pass; nothing else reads them).
  uint16_t soundingOrder = 0;
  uint16_t soundingRow = 0;
  // Cut sample data and the card fit, sample by sample (planned only by the stand-alone player).
  LoadNotes notes;
};

}  // namespace zorvan::player
