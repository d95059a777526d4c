// IT's S7x, its tick delay and its tempo slide.

#include <algorithm>

#include "player/engine/background_notes.h"
#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/player.h"

namespace zorvan::player {

// Covered by NoteActionsReachPastNotesAndTheNextOne.
void NoteActions(Player& player, Channel& channel, uint8_t parameter) {
  constexpr uint8_t kEnvelopeOn = 0x01;
  switch (parameter) {
    case 0:
    case 1:
    case 2:
      PastNoteAction(player, channel, parameter);
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      channel.newNoteAction = static_cast<uint8_t>(parameter - 3);
      break;
    // A held envelope keeps its value and position until it goes on from there.
    case 7:
      channel.envelopesHeld |= 1;
      break;
    case 8:
      channel.envelopesHeld &= ~1, channel.volEnv.flags |= kEnvelopeOn;
      break;
    case 9:
      channel.envelopesHeld |= 2;
      break;
    case 10:
      channel.envelopesHeld &= ~2, channel.panEnv.flags |= kEnvelopeOn;
      break;
    case 11:
      channel.envelopesHeld |= 4;
      break;
    case 12:
      channel.envelopesHeld &= ~4, channel.pitchEnv.flags |= kEnvelopeOn;
      break;
    default:
      break;
  }
}

void TickDelay(Player& player, Channel&, uint8_t parameter) {
  player.engine.tickCountdown = static_cast<uint16_t>(player.engine.tickCountdown + parameter);
}

void TempoSlide(Player& player, Channel&, uint8_t parameter) {
  const int step = parameter & 0x0F;
  const int tempo = std::clamp(int{player.engine.tempo} + ((parameter & 0xF0) ? step : -step), 32, 255);
  if (tempo == player.engine.tempo) return;
  player.engine.tempo = static_cast<uint8_t>(tempo);
  TempoToIncrement(player, player.engine.tempo);
}

}  // namespace zorvan::player
