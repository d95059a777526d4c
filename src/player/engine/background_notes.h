#pragma once

// Background notes: a channel's note that goes on after the channel started another (IT's
// new-note actions), each on a card voice the song's channels leave free.

#include <cstdint>

namespace zorvan::player {

struct Player;
struct Channel;

// Before `channel` starts a new note: its playing note goes to the background when its
// instrument asks for that, the note still sounds and the song has voices beyond its channels.
// The channel then plays on a free voice; when none is free, the quietest background note (the
// oldest of the quietest) gives its voice up. Then the new note's instrument stops the channel's
// background notes its duplicate check finds.
void SendToBackground(Player& player, Channel& channel);
// The channel's background notes are cut (action 0), or their keys released (1 off, 2 fade).
void PastNoteAction(Player& player, const Channel& channel, uint8_t action);
// One tick of every background note: fade-out, envelopes, level and pitch. A note that has been
// silent for a whole tick gives its voice back.
void TickBackgroundNotes(Player& player);

}  // namespace zorvan::player
