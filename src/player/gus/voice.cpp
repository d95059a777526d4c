#include "player/gus/voice.h"

#include "player/gus/card_io.h"

namespace zorvan::player {

namespace {

constexpr int kVoiceDelayReads = 6;
constexpr uint8_t kStop = 0x03;  // voice control and ramp control alike
constexpr uint8_t kRampUp = 0x00;
constexpr uint8_t kRampDown = 0x40;

// An address register pair: the high register holds address bits 19-7, the low register bits 6-0
// above a 9-bit fraction that is always 0.
void WriteAddress(Player& player, uint8_t highRegister, uint8_t lowRegister, uint32_t address) {
  WriteRegister16(player, highRegister, static_cast<uint16_t>((address >> 7) & 0x1FFF));
  WriteRegister16(player, lowRegister, static_cast<uint16_t>((address & 0x7F) << 9));
}

}  // namespace

void SelectVoice(Player& player, uint8_t voice) { CardOut8(player, card_port::kVoiceSelect, voice); }

void StopVoice(Player& player) {
  WriteRegister8(player, card_reg::kVoiceControl, kStop);
  WriteRegister8(player, card_reg::kRampControl, kStop);
}

void SetVoicePosition(Player& player, uint32_t address) {
  WriteAddress(player, card_reg::kPositionHigh, card_reg::kPositionLow, address);
  DelayReads(player, kVoiceDelayReads);
}

void PrepareVoice(Player& player, uint32_t start, uint32_t end, uint32_t loopStart) {
  WriteRegister8(player, card_reg::kVoiceControl, kStop);
  DelayReads(player, kVoiceDelayReads);
  SetVoicePosition(player, start);
  WriteAddress(player, card_reg::kEndHigh, card_reg::kEndLow, end);
  WriteAddress(player, card_reg::kLoopStartHigh, card_reg::kLoopStartLow, loopStart);
  WriteRegister8(player, card_reg::kVoiceControl, kStop);
}

void StartVoice(Player& player, uint8_t voiceMode) {
  WriteRegister8(player, card_reg::kVoiceControl, voiceMode);
  DelayReads(player, kVoiceDelayReads);
}

bool VoiceHasStopped(Player& player) {
  return (ReadRegister8(player, card_reg::kVoiceControlRead) & 0x01) != 0;
}

void EndVoiceLoop(Player& player) {
  constexpr uint8_t kLoopBits = 0x18;  // loop and ping-pong
  constexpr uint8_t kIrqPending = 0x80;
  const uint8_t control = ReadRegister8(player, card_reg::kVoiceControlRead);
  WriteRegister8(player, card_reg::kVoiceControl, static_cast<uint8_t>(control & ~(kLoopBits | kIrqPending)));
}

void SetVoiceFrequency(Player& player, uint16_t frequencyControl) {
  WriteRegister16(player, card_reg::kFrequency, frequencyControl);
}

void RampVoiceVolume(Player& player, uint16_t from, uint16_t to) {
  WriteRegister8(player, card_reg::kRampControl, kStop);
  if ((from >> 8) == (to >> 8)) {
    WriteRegister16(player, card_reg::kCurrentVolume, to);
    return;
  }
  const bool up = from < to;
  // The bounds are 8-bit registers: a 16-bit write leaves them the byte that reaches P+105h.
  WriteRegister16(player, card_reg::kRampStart, up ? from : to);
  WriteRegister16(player, card_reg::kRampEnd, up ? to : from);
  WriteRegister8(player, card_reg::kRampControl, up ? kRampUp : kRampDown);
}

void RampVoiceToSilence(Player& player, uint16_t from) {
  WriteRegister8(player, card_reg::kRampControl, kStop);
  WriteRegister16(player, card_reg::kRampStart, player.gus.ScaledVolumeTable[0]);
  WriteRegister16(player, card_reg::kRampEnd, from);
  WriteRegister8(player, card_reg::kRampControl, kRampDown);
}

void SetVoicePan(Player& player, uint8_t pan) { WriteRegister8(player, card_reg::kPan, pan); }

}  // namespace zorvan::player
