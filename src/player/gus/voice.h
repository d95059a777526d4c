#pragma once

#include <cstdint>

#include "player/player.h"

namespace zorvan::player {

// The address form the voice registers take: the byte address for 8-bit data; for 16-bit data the
// 256 KB bank bits stay and the offset within the bank is halved (the card addresses words there).
inline constexpr uint32_t CardAddress(uint32_t byteAddress, bool sixteenBit) {
  if (!sixteenBit) return byteAddress;
  return (byteAddress & 0xC0000) | ((byteAddress & 0x3FFFF) >> 1);
}

// The voice-control byte that starts a voice for a sample's loop mode (bit 0 loop, bit 1
// ping-pong) and data width: bit 3 loop, bit 4 bidirectional (always with bit 3), bit 2 16-bit.
// The voice runs forwards and raises no interrupt of its own.
inline constexpr uint8_t VoiceMode(uint8_t loopMode, bool sixteenBit) {
  uint8_t mode = static_cast<uint8_t>((loopMode << 3) & 0x18);
  if ((mode & 0x10) != 0) mode |= 0x08;
  if (sixteenBit) mode |= 0x04;
  return mode;
}

// Every operation but SelectVoice acts on the voice selected last. Addresses are CardAddress form.
void SelectVoice(Player& player, uint8_t voice);
void StopVoice(Player& player);
void SetVoicePosition(Player& player, uint32_t address);
// Stops the voice and loads its position, end and loop start; it stays stopped.
void PrepareVoice(Player& player, uint32_t start, uint32_t end, uint32_t loopStart);
void StartVoice(Player& player, uint8_t voiceMode);
// Whether the voice has stopped: at the end of a sample without a loop, or stopped by a write.
bool VoiceHasStopped(Player& player);
// Switches the voice's loop off where it plays on: it runs to its end and stops there.
void EndVoiceLoop(Player& player);
void SetVoiceFrequency(Player& player, uint16_t frequencyControl);
// Ramps from the card volume `from` to `to` (ScaledVolumeTable entries) at the rate the reset set,
// or sets `to` at once when both share their high byte.
void RampVoiceVolume(Player& player, uint16_t from, uint16_t to);
// Ramps down from the card volume `from` to the silence entry of ScaledVolumeTable.
void RampVoiceToSilence(Player& player, uint16_t from);
// Pan position 0 (left)..15 (right); the card looks at the low 4 bits only.
void SetVoicePan(Player& player, uint8_t pan);

}  // namespace zorvan::player
