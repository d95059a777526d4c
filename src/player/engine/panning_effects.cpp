// IT's panning effects: the panning slide with its fine forms, the panbrello with its waveforms,
// and surround, which the card, with one pan position a voice, plays in the centre.

#include <algorithm>

#include "player/engine/effects.h"
#include "player/engine/tables.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

// One IT pan unit (0..64) is four of the channel's pan steps (0..255).
constexpr int kStepsPerUnit = 4;

void MovePanning(Channel& channel, int units) {
  channel.panning = static_cast<uint8_t>(std::clamp(channel.panning + units * kStepsPerUnit, 0, 255));
}

// The pan offset of the panbrello's waveform at its position, in pan steps: up to 120 either way
// at depth 15.
int PanbrelloSwing(const Channel& channel) {
  return (WaveformOf(channel.panbrelloWaveform)[channel.panbrelloPos] * channel.panbrelloDepth) / 32;
}

}  // namespace

void ChannelPanningFineSlide(Player&, Channel& channel, uint8_t parameter) {
  const int left = High(parameter), right = Low(parameter);
  if (left == 0x0F && right != 0) {
    MovePanning(channel, right);
  } else if (right == 0x0F && left != 0) {
    MovePanning(channel, -left);
  }
}

// Covered by PanningSlideGoesBothWaysInUnitsOfFour.
void ChannelPanningSlide(Player&, Channel& channel, uint8_t parameter) {
  const int left = High(parameter), right = Low(parameter);
  if (left == 0) {
    MovePanning(channel, right);
  } else if (right == 0) {
    MovePanning(channel, -left);
  }
}

void SetPanbrello(Player& player, Channel& channel, uint8_t parameter) {
  if (High(parameter) != 0) channel.panbrelloSpeed = High(parameter);
  if (Low(parameter) != 0) channel.panbrelloDepth = Low(parameter);
  Panbrello(player, channel, parameter);
}

// The swing stays on the pan after the panbrello's rows, until a panning command or a note.
// The random waveform holds each of its values for as many ticks as the speed says. Covered by
// PanbrelloSwingsAndHoldsItsOffset.
void Panbrello(Player&, Channel& channel, uint8_t) {
  if (channel.panbrelloWaveform == Waveform::Random) {
    if (channel.panbrelloHold != 0) {
      --channel.panbrelloHold;
      return;
    }
    channel.panbrelloHold = static_cast<uint8_t>(std::max<int>(channel.panbrelloSpeed, 1) - 1);
    channel.panbrelloOffset = static_cast<int16_t>(PanbrelloSwing(channel));
    ++channel.panbrelloPos;
    return;
  }
  channel.panbrelloOffset = static_cast<int16_t>(PanbrelloSwing(channel));
  channel.panbrelloPos = static_cast<uint8_t>(channel.panbrelloPos + channel.panbrelloSpeed);
}

uint8_t PanbrelloOrSurroundPan(const Channel& channel) {
  if (channel.surround != 0) return 128;
  return static_cast<uint8_t>(std::clamp(channel.panning + channel.panbrelloOffset, 0, 255));
}

}  // namespace zorvan::player
