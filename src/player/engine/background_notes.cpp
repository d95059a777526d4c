#include "player/engine/background_notes.h"

#include <algorithm>

#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

constexpr uint8_t kActionCut = 0, kActionKeyOff = 2, kActionFade = 3;

uint32_t Bit(unsigned n) { return uint32_t{1} << n; }

uint8_t IndexOf(const EngineState& engine, const Channel& channel) {
  return static_cast<uint8_t>(&channel - engine.channels.data());
}

// Cuts (action 0) or releases the key of each background note of the channel that `stops`.
template <typename Stops>
void StopNotesOf(Player& player, uint8_t owner, uint8_t action, Stops stops) {
  EngineState& engine = player.engine;
  for (unsigned n = 0; n < kChannelCount; ++n) {
    Channel& note = engine.backgroundNotes[n];
    if (!(engine.backgroundInUse & Bit(n)) || note.owner != owner || !stops(note)) continue;
    if (action == kActionCut) {
      note.volume = note.baseVolume = 0;
    } else {
      ReleaseKey(player.rules, note);
    }
  }
}

uint32_t VoicesTaken(const Player& player) {
  const EngineState& engine = player.engine;
  uint32_t taken = 0;
  for (uint16_t i = 0; i < player.song.channelCount && i < kChannelCount; ++i)
    taken |= Bit(engine.channels[i].voice);
  for (unsigned n = 0; n < kChannelCount; ++n)
    if (engine.backgroundInUse & Bit(n)) taken |= Bit(engine.backgroundNotes[n].voice);
  return taken;
}

// The quietest background note, the oldest of those; -1 when there is none.
int QuietestNote(const EngineState& engine) {
  int found = -1;
  for (unsigned n = 0; n < kChannelCount; ++n) {
    if (!(engine.backgroundInUse & Bit(n))) continue;
    const Channel& note = engine.backgroundNotes[n];
    if (found < 0 || note.volumeLevel < engine.backgroundNotes[found].volumeLevel ||
        (note.volumeLevel == engine.backgroundNotes[found].volumeLevel &&
         engine.backgroundSince[n] < engine.backgroundSince[found])) {
      found = static_cast<int>(n);
    }
  }
  return found;
}

// Whether a background note is the kind of note the new one's instrument checks for.
bool IsDuplicate(const Player& player, const Channel& note, uint8_t instrument, uint8_t key) {
  if (note.instrument != instrument) return false;
  switch (player.song.duplicateCheck[instrument]) {
    case 1:
      return note.noteOctave * 12 + note.noteSemitone == key;
    case 2: {
      const machine::AddressSpace& memory = player.platform.Memory();
      const uint32_t at = player.song.instruments[instrument].Linear();
      if (!HasEnvelopeBlock(memory, at)) return true;
      const EnvelopeBlock block = ReadEnvelopeBlock(memory, EnvelopeBlockAddress(at));
      return note.sampleSlot == block.SampleForNote(std::min<uint8_t>(key, 95));
    }
    case 3:
      return true;
    default:
      return false;
  }
}

// The duplicate check of the channel's new note (its note and instrument as the row gives them)
// over the channel's background notes. Covered by DuplicateNotesAreStopped.
void StopDuplicates(Player& player, const Channel& channel) {
  const uint8_t instrument = channel.rowInstrument != kNoInstrument
                                 ? channel.rowInstrument
                                 : static_cast<uint8_t>(channel.instrument);
  if (instrument >= std::min<unsigned>(player.song.instrumentCount, kMaxInstruments)) return;
  const uint8_t key = static_cast<uint8_t>((channel.rowNote >> 4) * 12 + (channel.rowNote & 0x0F));
  StopNotesOf(player, IndexOf(player.engine, channel), player.song.duplicateAction[instrument],
              [&](const Channel& note) { return IsDuplicate(player, note, instrument, key); });
}

void MoveToBackground(Player& player, Channel& channel, unsigned voices) {
  const uint8_t action = channel.newNoteAction;
  if (channel.instrument >= kMaxInstruments || action == kActionCut || channel.volumeLevel == 0) return;
  EngineState& engine = player.engine;
  const uint32_t taken = VoicesTaken(player);
  unsigned voice = 0;
  while (voice < voices && (taken & Bit(voice))) ++voice;
  uint16_t levelOnVoice = 0;  // what the voice the channel takes was last given
  if (voice == voices) {
    const int quietest = QuietestNote(engine);
    if (quietest < 0) return;
    const uint32_t bit = Bit(static_cast<unsigned>(quietest));
    voice = engine.backgroundNotes[quietest].voice;
    if (!(player.backgroundMutedAsSent & bit)) levelOnVoice = engine.backgroundNotes[quietest].volumeLevel;
    engine.backgroundInUse &= ~bit;
  }
  unsigned slot = 0;
  while (engine.backgroundInUse & Bit(slot)) ++slot;
  Channel& note = engine.backgroundNotes[slot] = channel;
  note.voiceAction = 0;
  note.pendingOffset = 0;
  note.owner = IndexOf(engine, channel);
  if (action == kActionKeyOff || action == kActionFade) ReleaseKey(player.rules, note);
  engine.backgroundInUse |= Bit(slot);
  engine.backgroundSince[slot] = ++engine.backgroundClock;
  // The note keeps what its voice was given, a listener's mute too; the channel's new voice has
  // what it had.
  const uint32_t channelBit = Bit(note.owner);
  player.backgroundMutedAsSent = (player.mutedAsSent & channelBit)
                                     ? player.backgroundMutedAsSent | Bit(slot)
                                     : player.backgroundMutedAsSent & ~Bit(slot);
  player.mutedAsSent &= ~channelBit;

  channel.voice = static_cast<uint8_t>(voice);
  channel.previousVolumeLevel = levelOnVoice;
  channel.lastFrequency = 0;  // the new voice gets the channel's pitch and pan
  SelectVoice(player, channel.voice);
  SetVoicePan(player, static_cast<uint8_t>(channel.outputPanning >> 4));
}

}  // namespace

void SendToBackground(Player& player, Channel& channel) {
  const Song& song = player.song;
  const unsigned voices = std::min<unsigned>(CardVoicesOf(song), kChannelCount);
  if (voices <= song.channelCount) return;
  MoveToBackground(player, channel, voices);
  StopDuplicates(player, channel);
}

void PastNoteAction(Player& player, const Channel& channel, uint8_t action) {
  StopNotesOf(player, IndexOf(player.engine, channel), action, [](const Channel&) { return true; });
}

void TickBackgroundNotes(Player& player) {
  EngineState& engine = player.engine;
  for (unsigned n = 0; n < kChannelCount; ++n) {
    if (!(engine.backgroundInUse & Bit(n))) continue;
    Channel& note = engine.backgroundNotes[n];
    note.periodDelta = 0;
    UpdateChannelOutput(player, note);
    if (note.volumeLevel == 0 && note.previousVolumeLevel == 0) engine.backgroundInUse &= ~Bit(n);
  }
}

}  // namespace zorvan::player
