// The XM tracker's two retriggers, where the rules follow it: Rxy with a count of its own, and E9x
// on the later ticks of its row.

#include <algorithm>

#include "player/engine/effects.h"
#include "player/engine/row_start.h"

namespace zorvan::player {
namespace {

// The tracker reckons x6 (2/3) and xE (3/2) by shifts: 11/16 and 3/2, rounded down by parts.
uint16_t TrackerRetriggerVolume(uint16_t volume, uint8_t change) {
  if (change == 0x6) return static_cast<uint16_t>((volume >> 1) + (volume >> 3) + (volume >> 4));
  if (change == 0xE) return static_cast<uint16_t>(std::min((volume >> 1) + volume, 64));
  return RetriggerVolume(volume, change);
}

}  // namespace

void MultiRetriggerStep(Channel& channel) {
  if (++channel.retrigCounter < channel.retrigInterval) return;
  channel.retrigCounter = 0;
  channel.volume = channel.baseVolume =
      TrackerRetriggerVolume(channel.baseVolume, channel.retrigVolumeChange);
  // The row's volume column wins over the volume change.
  if (channel.rowVolume <= 0x40) {
    channel.volume = channel.baseVolume = channel.rowVolume;
  } else if ((channel.rowVolume >> 4) == 0xB) {
    channel.panning = static_cast<uint8_t>((channel.rowVolume & 0x0F) << 4);
  }
  channel.voiceAction = 2;
}

// A zero nibble keeps the one before; the row's first tick counts unless the volume column sets a
// volume above 0. (An instrument number has started the count again at the row start.)
void MultiRetriggerAtRowStart(Channel& channel, uint8_t parameter) {
  if (Low(parameter) != 0) channel.retrigInterval = Low(parameter);
  if (High(parameter) != 0) channel.retrigVolumeChange = High(parameter);
  if (channel.rowVolume == 0 || channel.rowVolume > 0x40) MultiRetriggerStep(channel);
}

void RetriggerWithEnvelopes(const PlayRules& rules, Channel& channel) {
  RestartEnvelopes(rules, channel);
  channel.vibratoPos = channel.tremoloPos = 0;
  channel.voiceAction = 2;
}

}  // namespace zorvan::player
