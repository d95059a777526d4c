#pragma once

#include "player/engine/engine_state.h"
#include "player/engine/play_rules.h"
#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

// The row start of one channel: takes the cell's note, instrument and volume byte, looks up the
// sample, starts the note and runs the row's volume command and effect.
void StartChannelRow(Player& player, Channel& channel, const RowCell& cell);

// The instrument part of a note start: the row's instrument number, when it has one, resets the
// envelopes, the fade-out and the auto-vibrato; then the sample for the channel's note is looked up.
void TakeInstrument(Player& player, Channel& channel);

// The envelopes, the fade-out and the auto-vibrato from their start, the key pressed again.
void RestartEnvelopes(const PlayRules& rules, Channel& channel);

// Stops the channel's note at once, at a volume of 0.
void CutNote(Channel& channel);

// Whether the rules stop a cut note and a cut has stopped this channel's, until a note starts again.
bool NoteIsCut(const PlayRules& rules, const Channel& channel);

// Whether the channel's note has stopped: cut, its sample played to the end, or never started
// (the card's voice is asked).
bool NoteHasStopped(Player& player, const Channel& channel);

// Whether the channel's instrument exists and has the sample its key map chose.
bool HasPlayableSample(const Player& player, const Channel& channel);

}  // namespace zorvan::player
