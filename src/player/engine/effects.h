#pragma once

#include <algorithm>
#include <cstdint>

#include "player/engine/engine_state.h"
#include "player/engine/pitch.h"
#include "player/engine/play_rules.h"

namespace zorvan::player {

struct Player;

// An effect's routine for one channel: the row-start or the per-tick side.
using EffectRoutine = void (*)(Player& player, Channel& channel, uint8_t parameter);

void RunRowEffect(Player& player, Channel& channel, uint8_t effect, uint8_t parameter);
void RunTickEffect(Player& player, Channel& channel, uint8_t effect, uint8_t parameter);
// The volume column's commands (rowVolume 41h..EFh) at the row start and on the following ticks.
void RunRowVolumeCommand(Player& player, Channel& channel);
void RunTickVolumeCommand(Player& player, Channel& channel);

// Key-off, fade-out, auto-vibrato, envelopes, panning, volume level and pitch of one tick.
void UpdateChannelOutput(Player& player, Channel& channel);

// Frequency mode, period limits and the card's frequency constant of the playing song.
PitchMode PitchModeOf(const Player& player);
// Card voice of a channel record.
uint8_t VoiceOf(const Player& player, const Channel& channel);

// The two nibbles of an effect's parameter xy: x is the high, y the low.
inline uint8_t High(uint8_t parameter) { return parameter >> 4; }
inline uint8_t Low(uint8_t parameter) { return parameter & 0x0F; }

// One step of a volume slide xy: down by y when y is set, else up by x, within 0..64; the base
// volume follows. The row start takes it only in songs with fast volume slides, every later tick
// always.
inline void SlideVolume(Channel& channel, uint8_t parameter) {
  if (Low(parameter) != 0) {
    channel.volume = static_cast<uint16_t>(std::max(channel.volume - Low(parameter), 0));
  } else {
    channel.volume = static_cast<uint16_t>(std::min(channel.volume + High(parameter), 64));
  }
  channel.baseVolume = channel.volume;
}

// The slides up and down, coarse, fine and extra fine.
inline bool IsPitchSlide(uint8_t effectNumber) {
  switch (effectNumber) {
    case effect::PortaUp:
    case effect::PortaDown:
    case effect::FinePortaUp:
    case effect::FinePortaDown:
    case effect::ExtraFinePortaUp:
    case effect::ExtraFinePortaDown:
      return true;
    default:
      return false;
  }
}

// The effect memory a volume column command uses where each effect keeps its own: none.
inline constexpr uint8_t kColumnMemory = 0xFF;

// Effect memory: a zero parameter takes the channel's last one, and the row keeps it. Where each
// effect keeps its own (separateParameterMemory), `slot` names the effect's memory, and a volume
// column command has none; where there is no memory (noParameterMemory), 0 stays 0.
inline uint8_t RememberParameter(const PlayRules& rules, Channel& channel, uint8_t slot, uint8_t parameter) {
  if (rules.noParameterMemory) {
    channel.effectParam = parameter;
    return parameter;
  }
  if (!rules.separateParameterMemory) {
    if (parameter == 0) parameter = channel.lastParam;
  } else if (slot < channel.parameterMemory.size()) {
    // The volume slides of 5xy and 6xy share Axy's memory; where the pitch slides share one, all
    // take 1xx's.
    if (slot == effect::TonePortaVolumeSlide || slot == effect::VibratoVolumeSlide) {
      slot = effect::VolumeSlide;
    } else if (rules.pitchSlidesShareOneMemory && IsPitchSlide(slot)) {
      slot = effect::PortaUp;
    }
    uint8_t& memory = channel.parameterMemory[slot];
    if (parameter == 0) parameter = memory;
    memory = parameter;
  }
  channel.effectParam = parameter;
  return parameter;
}

// A note starts the vibrato and the tremolo from the start of their waveforms, unless the channel's
// own waveform control keeps the position.
inline void RestartWaveforms(const PlayRules& rules, Channel& channel) {
  constexpr uint8_t kKeepPosition = 0x04;
  if (!rules.waveformsPerChannel || !(channel.vibratoControl & kKeepPosition)) channel.vibratoPos = 0;
  if (!rules.waveformsPerChannel || !(channel.tremoloControl & kKeepPosition)) channel.tremoloPos = 0;
}

inline bool VolumeEnvelopeOn(const Channel& channel) { return (channel.volEnv.flags & 0x01) != 0; }

// A key-off note: the key is released and an auto-vibrato still sweeping starts its sweep again.
// Where a key-off without a volume envelope fades, the note falls silent here once.
inline void ReleaseKey(const PlayRules& rules, Channel& channel) {
  channel.keyReleased = 1;
  if (channel.autoVibratoSweepPos != 0xFF) channel.autoVibratoSweepPos = 0;
  if (rules.keyOffWithoutEnvelopeFades && !VolumeEnvelopeOn(channel)) {
    channel.volume = channel.baseVolume = 0;
  }
}

// Where the volume column's slides share a memory of their own, an amount of 0 takes it and any
// other becomes it.
inline uint8_t ColumnSlideAmount(Channel& channel, uint8_t amount) {
  if (amount == 0) return channel.columnSlideMemory;
  channel.columnSlideMemory = amount;
  return amount;
}

// A volume column byte that is IT's tone portamento by its speed steps.
inline bool IsColumnPortaStep(const Song& song, uint8_t volume) {
  return song.columnPortaSteps != 0 && volume >= kColumnPortaStep && volume < kColumnPortaStep + 10;
}

// IT's vibrato without the old effects: it raises the pitch first and swings on every tick.
bool VibratoRisesFirst(const Player& player);

// The highest global volume of the playing song: 128 where it counts IT's way, else 64.
inline uint16_t GlobalVolumeTop(const Song& song) { return song.wideGlobalVolume ? 128 : 64; }

// IT's channel volume: set at the row start, fine slides at the row start, slides on later ticks.
void SetChannelVolume(Player& player, Channel& channel, uint8_t parameter);
void ChannelVolumeFineSlide(Player& player, Channel& channel, uint8_t parameter);
void ChannelVolumeSlide(Player& player, Channel& channel, uint8_t parameter);

// IT's S7x: past notes, this note's new-note action and the envelopes' switches.
void NoteActions(Player& player, Channel& channel, uint8_t parameter);
// IT's S6x: the row lasts x ticks more (the channels' delays add up).
void TickDelay(Player& player, Channel& channel, uint8_t parameter);
// IT's panning slide (0y right, x0 left, 4 pan steps a unit): fine forms at the row start, the
// others on the ticks after the first.
void ChannelPanningFineSlide(Player& player, Channel& channel, uint8_t parameter);
void ChannelPanningSlide(Player& player, Channel& channel, uint8_t parameter);
// IT's panbrello: Yxy at the row start sets speed and depth; every tick of the row, the first
// too, swings the pan around the channel's by the channel's waveform.
void SetPanbrello(Player& player, Channel& channel, uint8_t parameter);
void Panbrello(Player& player, Channel& channel, uint8_t parameter);
// The pan a channel plays at before its panning envelope: in the centre under surround, else its
// own with the panbrello's swing.
uint8_t PanbrelloOrSurroundPan(const Channel& channel);

// IT's tempo slide on the ticks after the first: 0x down, 1x up, within 32..255.
void TempoSlide(Player& player, Channel& channel, uint8_t parameter);

// Where 9xx moves or keeps the sample's start: the note of the row starts from there.
void StartFromOffset(const PlayRules& rules, Channel& channel);

// The retrigger's volume change by the high nibble of its parameter.
uint16_t RetriggerVolume(uint16_t volume, uint8_t change);

// E9x and Rxy: the intro's engine plays both as one retrigger.
inline bool IsRetrigger(uint8_t effectNumber) {
  return effectNumber == effect::Retrigger || effectNumber == effect::MultiRetrigger;
}
// Rxy where it keeps its own count (multiRetriggerKeepsItsCount): at the row start, and on each later tick.
void MultiRetriggerAtRowStart(Channel& channel, uint8_t parameter);
void MultiRetriggerStep(Channel& channel);
// E9x where it retriggers on the row's later ticks (retriggerOnLaterTicks): the note and its
// envelopes from the start.
void RetriggerWithEnvelopes(const PlayRules& rules, Channel& channel);

}  // namespace zorvan::player
