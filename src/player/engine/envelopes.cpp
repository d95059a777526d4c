// The output of one channel per tick: key-off and fade-out, auto-vibrato, the volume and panning
// envelopes, the voice's pan, the volume level, and finally the pitch.

#include <algorithm>
#include <cstdlib>

#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/engine/tables.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

constexpr uint8_t kEnvelopeOn = 0x01;
constexpr uint8_t kEnvelopeSustain = 0x02;
constexpr uint8_t kEnvelopeLoop = 0x04;

// Whether a released key fades the note out (else it cuts it): with a volume envelope, by the
// rules, or by IT's for a key-map instrument.
bool KeyOffFades(const Player& player, const Channel& channel) {
  return (channel.volEnv.flags & kEnvelopeOn) || player.rules.keyOffWithoutEnvelopeFades ||
         (player.song.keyOffFades && channel.instrumentKind != kInstrumentSingleSample);
}

// With IT's rules a released key fades the note only where the volume envelope is off or loops,
// or once the envelope has ended or a note fade asked for it; else the envelope goes on alone.
bool FadeRuns(const Player& player, const Channel& channel) {
  if (!player.song.keyOffFades || channel.instrumentKind == kInstrumentSingleSample) return true;
  return channel.fading == 1 || !(channel.volEnv.flags & kEnvelopeOn) ||
         (channel.volEnv.flags & kEnvelopeLoop);
}

void KeyOff(const Player& player, Channel& channel) {
  if (channel.keyReleased != 1) return;
  if (!FadeRuns(player, channel)) return;
  if (KeyOffFades(player, channel)) {
    if (channel.fadeoutVolume < channel.fadeoutRate) {
      channel.fadeoutVolume = 0;
      if (player.rules.fadedNoteStaysSilent) return;  // the fade-out's 0 goes on muting the note
      channel.keyReleased = 0;
      channel.volume = channel.baseVolume = 0;
    } else {
      channel.fadeoutVolume = static_cast<uint16_t>(channel.fadeoutVolume - channel.fadeoutRate);
    }
  } else {
    channel.volume = channel.baseVolume = 0;  // without an envelope a key-off cuts at once
  }
}

// Covered by AutoVibratoSweepsToFullDepth.
void AutoVibrato(Channel& channel) {
  channel.autoVibratoDelta = 0;
  if (channel.autoVibratoDepth == 0) return;
  channel.autoVibratoPos = static_cast<uint8_t>(channel.autoVibratoPos + channel.autoVibratoRate);
  int32_t a = static_cast<int16_t>(WaveformOf(channel.autoVibratoTable)[channel.autoVibratoPos] *
                                   channel.autoVibratoDepth);
  if (channel.autoVibratoSweep != 0 && channel.autoVibratoSweepPos != 0xFF) {
    if (channel.keyReleased != 1) ++channel.autoVibratoSweepPos;
    if (channel.autoVibratoSweepPos >= channel.autoVibratoSweep) {
      channel.autoVibratoSweepPos = 0xFF;
    } else {
      a = a * channel.autoVibratoSweepPos / channel.autoVibratoSweep;
    }
  }
  channel.autoVibratoDelta = a >> 8;
}

// One tick of an envelope: loop, sustain hold, then the interpolated value. Point indices from
// the file are kept within the 12 points and the point count.
void AdvanceEnvelope(ChannelEnvelope& envelope, bool keyReleased) {
  const int count = std::clamp<int>(envelope.pointCount, 1, int{kEnvelopePoints});
  int p = std::min<int>(envelope.point, count - 1);
  if ((envelope.flags & kEnvelopeLoop) && p == envelope.loopEnd) {
    p = std::min<int>(envelope.loopStart, count - 1);
    envelope.point = static_cast<uint8_t>(p);
    envelope.tick = envelope.x[p];
  }
  if (!keyReleased && (envelope.flags & kEnvelopeSustain) && p == envelope.sustain) {
    envelope.value = envelope.y[p];
    return;
  }
  ++envelope.tick;
  if (p + 1 < count && envelope.tick == envelope.x[p + 1]) ++p;
  if (!keyReleased && (envelope.flags & kEnvelopeSustain) && p == envelope.sustain)
    envelope.heldAtSustain = 1;
  envelope.point = static_cast<uint8_t>(p);
  if (p + 1 >= count) {
    --envelope.tick;
    envelope.value = envelope.y[p];
    return;
  }
  const int32_t dx = envelope.x[p + 1] - envelope.x[p];
  const int32_t dy = envelope.y[p + 1] - envelope.y[p];
  const int32_t step = dx == 0 ? 0 : dy * (int32_t{envelope.tick} - envelope.x[p]) / dx;
  envelope.value = static_cast<uint8_t>(envelope.y[p] + step);
}

void OutputPanning(Player& player, Channel& channel) {
  if (!player.song.panningEnabled) return;
  channel.previousOutputPanning = channel.outputPanning;
  int q = PanbrelloOrSurroundPan(channel);
  // Nothing moves a surround channel from the centre.
  if (channel.instrumentKind != 0 && (channel.panEnv.flags & kEnvelopeOn) && channel.surround == 0) {
    const int room = 128 - std::abs(q - 128);
    q = std::clamp(q + (((channel.panEnv.value - 32) * room) >> 5), 0, 255);
  }
  channel.outputPanning = static_cast<uint8_t>(q);
  if (channel.outputPanning != channel.previousOutputPanning) {
    SelectVoice(player, VoiceOf(player, channel));
    SetVoicePan(player, static_cast<uint8_t>(q >> 4));
  }
}

// Covered by RowStartSettings (global volume) and KeyOffAndFadeout.
void VolumeLevel(Player& player, Channel& channel) {
  channel.previousVolumeLevel = channel.volumeLevel;
  const Song& song = player.song;
  uint64_t v = uint64_t{channel.volume} * 4 * 64 * player.engine.globalVolume;
  if (song.wideGlobalVolume) v >>= 1;
  if (song.channelVolumes) v = (v * channel.channelVolume * channel.sampleGlobalVolume) >> 12;
  const bool envelopeOn = channel.volEnv.flags & kEnvelopeOn;
  if (KeyOffFades(player, channel) && channel.keyReleased != 0) v = (v * channel.fadeoutVolume) >> 15;
  if (envelopeOn) v = (v * channel.volEnv.value) >> 6;
  channel.volumeLevel = static_cast<uint16_t>(std::min<uint64_t>(v >> 12, 256));
}

// With IT's rules a volume envelope that has come to its end (no loop, no sustain holding it)
// starts the fade-out as a key-off would. Covered by EnvelopeEndStartsTheFade.
void FadeAtEnvelopeEnd(const Song& song, Channel& channel) {
  const ChannelEnvelope& e = channel.volEnv;
  if (!song.keyOffFades || !(e.flags & kEnvelopeOn) || (e.flags & kEnvelopeLoop)) return;
  if ((e.flags & kEnvelopeSustain) && channel.keyReleased == 0) return;
  if (e.pointCount == 0 || e.point + 1 < std::min<int>(e.pointCount, kEnvelopePoints)) return;
  if (channel.keyReleased == 0) channel.keyReleased = 1;
  channel.fading = 1;
}

}  // namespace

void UpdateChannelOutput(Player& player, Channel& channel) {
  KeyOff(player, channel);
  if (channel.instrumentKind != 0) {
    AutoVibrato(channel);
    const bool released = channel.keyReleased == 1;
    if ((channel.volEnv.flags & kEnvelopeOn) && !(channel.envelopesHeld & 1)) {
      AdvanceEnvelope(channel.volEnv, released);
      FadeAtEnvelopeEnd(player.song, channel);
    }
    // Where the rules keep it there, a panning envelope that has come to its sustain point before
    // the key-off stays there.
    const bool panKept = player.rules.panSustainOutlastsKeyOff && channel.panEnv.heldAtSustain == 1;
    if ((channel.panEnv.flags & kEnvelopeOn) && !(channel.envelopesHeld & 2))
      AdvanceEnvelope(channel.panEnv, released && !panKept);
  }
  OutputPanning(player, channel);
  VolumeLevel(player, channel);
  UpdatePitch(channel, PitchModeOf(player));
}

}  // namespace zorvan::player
