// The two card passes after a tick: ramp the changing voices to silence, then give every voice its
// addresses, volume and frequency and start the restarted ones together.

#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/engine/engine.h"
#include "player/engine/row_start.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

void SendFrequency(Player& player, Channel& channel, uint16_t frequency) {
  // A sample put on the card at a lower rate is stepped through as much slower: the same pitch.
  const unsigned halvings = channel.rateHalvings;
  SetVoiceFrequency(player, halvings == 0
                                ? frequency
                                : static_cast<uint16_t>((frequency + (1u << (halvings - 1))) >> halvings));
  channel.sentFrequency = frequency;
}

// The frequency the voice is given for the channel's own pitch: its value, or where the rules
// dither it, the step below or above it by turns, so that the voice runs at the exact pitch on
// average (a sample played at its full rate only; the fine value must be of this frequency). The
// turns follow the song's tick count, so that notes of one pitch stay in step with each other.
uint16_t DitheredFrequency(const Player& player, const Channel& channel) {
  const uint64_t fine = channel.frequencyFine;
  if (!player.rules.frequencyDithersToExactPitch || channel.rateHalvings != 0 ||
      (fine + 128) >> 8 != channel.frequency) {
    return channel.frequency;
  }
  const uint64_t tick = player.engine.ditherTick;
  return static_cast<uint16_t>(((fine * (tick + 1)) >> 8) - ((fine * tick) >> 8));
}

uint32_t ChannelBit(uint16_t channel) { return channel < 32 ? uint32_t{1} << channel : 0; }

// Where a voice's mute stands: `sent` holds, at `bit`, whether the passes last gave it silence
// for a mute; `muted` is whether it is muted now.
struct MuteState {
  uint32_t& sent;
  uint32_t bit;
  bool muted;
};

// The card volume the voice was last given: its previous level, or silence while it was muted.
uint16_t SentVolume(Player& player, const Channel& channel, uint32_t sent, uint32_t bit) {
  return CardVolume(player.gus, (sent & bit) != 0 ? uint16_t{0} : channel.previousVolumeLevel);
}

MuteState ChannelMute(Player& player, uint16_t index) {
  const uint32_t bit = ChannelBit(index);
  return {player.mutedAsSent, bit, (player.mutedChannels & bit) != 0};
}

// Covered by VoicePassesFollowTheTick; muting by MutedChannelRampsToSilenceAndBack.
void UpdateVoice(Player& player, Channel& channel, MuteState mute) {
  if (channel.voiceAction >= 1) {
    PrepareVoice(player, channel.voiceStart + channel.pendingOffset, channel.voiceEnd,
                 channel.voiceLoopStart);
    // A sample with no bytes on the card (left off it, or empty) starts no voice: the note stops
    // the one before and stays silent (covered by SampleWithoutAPlaceOnTheCardIsSilent).
    channel.voiceStopped = channel.voiceAction == 1 || channel.sampleLength == 0 ? 1 : 0;
    if (channel.voiceAction == 2) channel.noteCut = 0;
    channel.swapPending = 0;
  } else if (channel.pendingOffset != 0) {
    SetVoicePosition(player, channel.voiceStart + channel.pendingOffset);
  } else if (channel.swapPending == 2) {
    // A looped sample plays to the end of its loop and stops there for the named one to take over.
    if (channel.voiceStopped == 0) EndVoiceLoop(player);
    channel.swapPending = 1;
  } else if (channel.swapPending == 1 && (channel.voiceStopped == 1 || VoiceHasStopped(player))) {
    // The playing sample has ended, or a swap left the channel silent: the named sample's loop
    // plays on from here, and one without a loop has nothing to play (covered by
    // SampleSwapAtEndPlaysTheNamedLoop).
    channel.swapPending = 0;
    channel.voiceStopped = 1;
    if ((channel.loopMode & 1) != 0 && channel.sampleLength != 0) {
      PrepareVoice(player, channel.voiceLoopStart, channel.voiceEnd, channel.voiceLoopStart);
      channel.voiceStopped = 0;
      channel.voiceAction = 2;
    }
  }
  // A stopped voice still puts out the sample value it rests on, times its volume: it must sit at
  // silence until a note starts it again (covered by StoppedVoicesAreSilent).
  const bool sounds = HasPlayableSample(player, channel) && channel.voiceStopped == 0 && !mute.muted;
  const uint16_t level = sounds ? channel.volumeLevel : uint16_t{0};
  RampVoiceVolume(player, SentVolume(player, channel, mute.sent, mute.bit), CardVolume(player.gus, level));
  mute.sent = mute.muted ? mute.sent | mute.bit : mute.sent & ~mute.bit;
  if (channel.vibratoMode != 0) {
    SendFrequency(player, channel, channel.vibratoFrequency);
  } else if (channel.arpeggioActive) {
    SendFrequency(player, channel, channel.arpeggioFrequency[channel.arpeggioStep % 3]);
  } else if (channel.vibratoWasActive != 0 || channel.arpeggioWasActive == 1 ||
             channel.frequency != channel.lastFrequency) {
    // After any vibrato row, the volume column's included, the voice gets its own pitch back;
    // covered by ColumnVibratoGivesThePitchBackOnTheNextRow.
    SendFrequency(player, channel, DitheredFrequency(player, channel));
  } else if (player.rules.frequencyDithersToExactPitch) {
    const uint16_t frequency = DitheredFrequency(player, channel);
    if (frequency != channel.sentFrequency) SendFrequency(player, channel, frequency);
  }
  channel.lastFrequency = channel.frequency;
}

}  // namespace

void RampDownPass(Player& player) {
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = player.engine.channels[i];
    SelectVoice(player, channel.voice);
    if (channel.voiceAction >= 1 || channel.pendingOffset != 0) {
      RampVoiceToSilence(player, SentVolume(player, channel, player.mutedAsSent, ChannelBit(i)));
      channel.previousVolumeLevel = 0;
      channel.previousVolume = 0;
    }
  }
}

void VoiceUpdatePass(Player& player) {
  ++player.engine.ditherTick;
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = player.engine.channels[i];
    SelectVoice(player, channel.voice);
    UpdateVoice(player, channel, ChannelMute(player, i));
  }
  // A background note only changes its volume and pitch; it is muted with the channel it came
  // from. Covered by BackgroundNotesKeepTheirVoices and MutingReachesTheBackgroundNotes.
  for (uint16_t n = 0; n < kChannelCount; ++n) {
    if (!(player.engine.backgroundInUse & ChannelBit(n))) continue;
    Channel& note = player.engine.backgroundNotes[n];
    SelectVoice(player, note.voice);
    UpdateVoice(
        player, note,
        {player.backgroundMutedAsSent, ChannelBit(n), (player.mutedChannels & ChannelBit(note.owner)) != 0});
  }
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = player.engine.channels[i];
    SelectVoice(player, channel.voice);
    if (channel.voiceAction == 2 && channel.voiceStopped == 0)
      StartVoice(player, VoiceMode(channel.loopMode, channel.sample16Bit != 0));
    channel.voiceAction = 0;
    channel.pendingOffset = 0;
  }
  player.soundingOrder = PlayingOrder(player);
  player.soundingRow = player.engine.decodedRow;
}

}  // namespace zorvan::player
