// IT's channel volume, a level of its own under every note of the channel.

#include <algorithm>

#include "player/engine/effects.h"

namespace zorvan::player {

void SetChannelVolume(Player&, Channel& channel, uint8_t parameter) {
  if (parameter <= 64) channel.channelVolume = parameter;
}

// xF (x not 0) up by x, Fy (y not 0) down by y, once at the row start.
void ChannelVolumeFineSlide(Player&, Channel& channel, uint8_t parameter) {
  const int up = parameter >> 4, down = parameter & 0x0F;
  if (down == 0x0F && up != 0 && up != 0x0F) {
    channel.channelVolume = static_cast<uint8_t>(std::min(channel.channelVolume + up, 64));
  } else if (up == 0x0F && down != 0 && down != 0x0F) {
    channel.channelVolume = static_cast<uint8_t>(std::max(channel.channelVolume - down, 0));
  }
}

// x0 up by x, 0y down by y, on every tick after the first.
void ChannelVolumeSlide(Player&, Channel& channel, uint8_t parameter) {
  const int up = parameter >> 4, down = parameter & 0x0F;
  if (down == 0) {
    channel.channelVolume = static_cast<uint8_t>(std::min(channel.channelVolume + up, 64));
  } else if (up == 0) {
    channel.channelVolume = static_cast<uint8_t>(std::max(channel.channelVolume - down, 0));
  }
}

}  // namespace zorvan::player
