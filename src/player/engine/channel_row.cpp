// The row start of one channel: note, instrument lookup, note start, volume byte, effects.

#include <algorithm>
#include <optional>

#include "player/engine/background_notes.h"
#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/engine/row_start.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

constexpr uint8_t kKeyCount = 96;

bool IsVibratoEffect(uint8_t effectNumber) {
  return effectNumber == effect::Vibrato || effectNumber == effect::VibratoVolumeSlide ||
         effectNumber == effect::FineVibrato;
}

void Silence(Channel& channel) {
  channel.volume = channel.baseVolume = 0;
  channel.voiceStart = channel.voiceEnd = channel.voiceLoopStart = 0;
  channel.loopMode = 0;
  channel.periodScale = 4096;
}

void CopyEnvelope(ChannelEnvelope& envelope, uint8_t flags, uint8_t pointCount,
                  const std::array<uint16_t, kEnvelopePoints>& x,
                  const std::array<uint8_t, kEnvelopePoints>& y, uint8_t sustain, uint8_t loopStart,
                  uint8_t loopEnd) {
  envelope.flags = flags;
  envelope.pointCount = pointCount;
  envelope.x = x;
  envelope.y = y;
  envelope.sustain = sustain;
  envelope.loopStart = loopStart;
  envelope.loopEnd = loopEnd;
}

void CopyInstrumentModulations(Channel& channel, const EnvelopeBlock& block) {
  constexpr Waveform kAutoVibratoTables[4] = {Waveform::Sine, Waveform::Square, Waveform::RampUp,
                                              Waveform::RampDown};
  // Types above 3 name no table; they play as sine.
  channel.autoVibratoTable =
      block.autoVibratoType < 4 ? kAutoVibratoTables[block.autoVibratoType] : Waveform::Sine;
  channel.autoVibratoSweep = block.autoVibratoSweep;
  channel.autoVibratoDepth = block.autoVibratoDepth;
  channel.autoVibratoRate = block.autoVibratoRate;
  channel.fadeoutRate = block.fadeout;
  CopyEnvelope(channel.volEnv, block.volEnvFlags, block.volEnvPointCount, block.volEnvX, block.volEnvY,
               block.volEnvSustain, block.volEnvLoopStart, block.volEnvLoopEnd);
  CopyEnvelope(channel.panEnv, block.panEnvFlags, block.panEnvPointCount, block.panEnvX, block.panEnvY,
               block.panEnvSustain, block.panEnvLoopStart, block.panEnvLoopEnd);
  channel.volEnv.value = block.volEnvY[0];
  channel.panEnv.value = block.panEnvY[0];
}

void TakeSample(Channel& channel, const SampleRecord& sample, bool newInstrument, bool takesPanning) {
  if (newInstrument) channel.volume = channel.baseVolume = channel.defaultVolume = sample.volume;
  uint32_t start = sample.cardStart;
  uint32_t end = sample.cardStart + sample.length;
  uint32_t loopStart = sample.cardStart + sample.loopStart;
  channel.sample16Bit = sample.is16Bit == 1 ? 1 : 0;
  if (channel.sample16Bit) {
    start = CardAddress(start, true);
    end = CardAddress(end, true);
    loopStart = CardAddress(loopStart, true);
  }
  channel.voiceStart = start;
  channel.voiceEnd = end;
  channel.voiceLoopStart = loopStart;
  channel.sampleLength = sample.length;
  channel.periodScale = sample.periodScale;
  channel.loopMode = sample.loopMode;
  channel.relativeSemitone = sample.relativeNote & 0x0F;
  channel.relativeOctave = static_cast<int8_t>(static_cast<int8_t>(sample.relativeNote) >> 4);
  channel.samplePanning = sample.panning;
  // A sample's own pan ends a surround, as a panning command does.
  if (takesPanning) channel.panning = channel.samplePanning, channel.surround = 0;
}

// A new instrument number, or a note without one (which looks the current one up again).
void LookUpInstrument(Player& player, Channel& channel) {
  const Song& song = player.song;
  const machine::AddressSpace& memory = player.platform.Memory();
  const bool keepsSample = song.portaKeepsSample && channel.tonePorta == 1;
  channel.savedDefaultVolume = channel.defaultVolume;
  if (channel.instrument >= song.instrumentCount || channel.instrument >= kMaxInstruments) {
    channel.instrument = channel.previousInstrument;
    if (keepsSample) {
      channel.volume = channel.baseVolume = channel.defaultVolume;
    } else {
      channel.instrumentKind = 0;
      Silence(channel);
    }
    return;
  }
  const uint32_t at = song.instruments[channel.instrument].Linear();
  const InstrumentRecord record = ReadInstrument(memory, at);
  channel.instrumentKind = record.kind;
  const bool hasBlock = record.kind != kInstrumentSingleSample && HasEnvelopeBlock(memory, at);
  EnvelopeBlock block;
  if (hasBlock) block = ReadEnvelopeBlock(memory, EnvelopeBlockAddress(at));
  // Where a portamento plays the sample of its note, the row's note picks it.
  const bool portaSwitches = player.rules.tonePortaPlaysNewSample && channel.tonePorta == 1 &&
                             channel.rowNote < kNoteFade && !song.portaKeepsSample;
  const int octave = portaSwitches ? channel.rowNote >> 4 : channel.noteOctave;
  const int semitone = portaSwitches ? channel.rowNote & 0x0F : channel.noteSemitone;
  const uint8_t key = static_cast<uint8_t>(std::min(octave * 12 + semitone, kKeyCount - 1));
  const uint16_t playingSlot = channel.sampleSlot;
  const uint16_t playingInstrument =
      channel.rowInstrument != kNoInstrument ? channel.previousInstrument : channel.instrument;
  channel.sampleSlot = hasBlock ? block.SampleForNote(key) : 0;
  if (keepsSample) {
    channel.volume = channel.baseVolume = channel.defaultVolume;
    return;
  }
  if (channel.sampleSlot >= record.sampleCount) {
    Silence(channel);
    return;
  }
  if (hasBlock) CopyInstrumentModulations(channel, block);
  const SampleRecord sample = ReadSample(memory, SampleRecordAddress(memory, at, channel.sampleSlot));
  const uint8_t halvings = player.notes.RateHalvings(channel.instrument, channel.sampleSlot);
  // The voice's step follows the sample's rate on the card: a new rate makes the frequency due.
  if (halvings != channel.rateHalvings) channel.lastFrequency = 0;
  channel.rateHalvings = halvings;
  const uint32_t playingStart = channel.voiceStart;
  // A key-map instrument's sample gives its panning with every note, or where the rules keep the
  // channel's, only beside an instrument number.
  const bool named = channel.rowInstrument != 0xFF;
  TakeSample(channel, sample, named,
             record.kind == kInstrumentKeyMap && (named || !player.rules.noteWithoutInstrumentKeepsPanning));
  channel.sampleGlobalVolume = song.sampleGlobalVolume[channel.instrument][channel.sampleSlot];
  // The new sample plays from its start at the sliding pitch.
  if (portaSwitches && (channel.voiceStart != playingStart || channel.sampleSlot != playingSlot ||
                        channel.instrument != playingInstrument)) {
    channel.voiceAction = 2;
  }
}

// The envelopes from their start: at tick 0, which the tick's own step takes them past, or where
// they start on their first point, one before it so that the step lands there.
void ResetModulations(const PlayRules& rules, Channel& channel) {
  const uint16_t start = rules.envelopeStartsOnItsFirstPoint ? uint16_t{0xFFFF} : uint16_t{0};
  channel.fadeoutVolume = 0x8000;
  channel.fading = 0;
  channel.autoVibratoSweepPos = 0;
  channel.autoVibratoPos = 0;
  channel.volEnv.tick = start;
  channel.volEnv.point = 0;
  channel.panEnv.tick = start;
  channel.panEnv.point = 0;
  channel.volEnv.heldAtSustain = channel.panEnv.heldAtSustain = 0;
}

// Whether a tone portamento leaves the released key as it is: where the rules keep it, unless the
// song's compatible Gxx lets a note beside the portamento press it again.
bool PortaKeepsKeyOff(const Player& player, const Channel& channel) {
  if (!player.rules.tonePortaKeepsKeyOff || channel.tonePorta != 1) return false;
  return !(player.song.compatibleGxx && channel.rowNote < kNoteFade);
}

// Whether an instrument number starts the envelopes and the fade-out again: always, or where the
// rules ask the song's flags, with a new note or by the old effects (alone) or compatible Gxx
// (beside a tone portamento).
bool InstrumentResetsEnvelopes(const Player& player, const Channel& channel) {
  if (!player.rules.instrumentResetsEnvelopesByFlags || channel.triggerNote == 1) return true;
  return channel.tonePorta == 1 ? player.song.compatibleGxx != 0 : player.song.oldEffects != 0;
}

void TakeInstrumentNumber(Player& player, Channel& channel) {
  channel.previousInstrument = channel.instrument;
  channel.instrument = channel.rowInstrument;
  if (!InstrumentResetsEnvelopes(player, channel)) return;
  ResetModulations(player.rules, channel);
  const bool releases = channel.rowNote == kKeyOff || channel.rowNote == kNoteFade;
  if (!releases && !PortaKeepsKeyOff(player, channel)) channel.keyReleased = 0;
}

void StartNote(Player& player, Channel& channel) {
  channel.volume = channel.baseVolume;
  RestartWaveforms(player.rules, channel);
  channel.panbrelloOffset = 0;
  channel.offsetWindow = 1;
  channel.triggerAge = 0;
  channel.envelopesHeld = 0;
  if (channel.instrument < kMaxInstruments)
    channel.newNoteAction = player.song.newNoteAction[channel.instrument];
  const uint32_t portaTarget = channel.portaTarget;
  StartNotePitch(channel, PitchModeOf(player));
  if (player.rules.portaTargetOutlivesNotes) channel.portaTarget = portaTarget;
  channel.voiceAction = 2;
  if (player.rules.offsetMovesSampleStart || player.rules.offsetKeptForNotes) {
    StartFromOffset(player.rules, channel);
  }
}

// Where empty keys are ignored: a missing instrument beside a key-map instrument's note is no
// instrument number, and a note on a key the instrument leaves empty is no note (its instrument
// number goes with it). Covered by EmptyKeysAndMissingInstrumentsAreIgnored.
void DropEmptyKey(const Player& player, const Channel& channel, RowCell& cell) {
  const Song& song = player.song;
  const unsigned count = std::min<unsigned>(song.instrumentCount, kMaxInstruments);
  if (cell.instrument != kNoInstrument && cell.instrument >= count && channel.instrumentKind != 0) {
    cell.instrument = kNoInstrument;
  }
  if (cell.note >= kNoteFade) return;
  const unsigned instrument = cell.instrument != kNoInstrument ? cell.instrument : channel.instrument;
  if (instrument >= count) return;
  const unsigned key = std::min((cell.note >> 4) * 12 + (cell.note & 0x0F), kKeyCount - 1);
  if (!((song.emptyKeys[instrument][key / 8] >> (key % 8)) & 1)) return;
  cell.note = kNoNote;
  cell.instrument = kNoInstrument;
}

// Where notes past the top are ignored: a note that the relative note of the sample it plays (its
// row's instrument's, or the channel's) takes above B-9 is no note; its instrument number stays.
void DropNotePastTheTop(const Player& player, const Channel& channel, RowCell& cell) {
  if (cell.note >= kNoteFade) return;
  const Song& song = player.song;
  const unsigned instrument = cell.instrument != kNoInstrument ? cell.instrument : channel.instrument;
  if (instrument >= song.instrumentCount || instrument >= kMaxInstruments) return;
  const machine::AddressSpace& memory = player.platform.Memory();
  const uint32_t at = song.instruments[instrument].Linear();
  const InstrumentRecord record = ReadInstrument(memory, at);
  const int note = (cell.note >> 4) * 12 + (cell.note & 0x0F);
  uint8_t slot = 0;
  if (record.kind != kInstrumentSingleSample && HasEnvelopeBlock(memory, at)) {
    slot =
        ReadEnvelopeBlock(memory, EnvelopeBlockAddress(at)).SampleForNote(std::min<int>(note, kKeyCount - 1));
  }
  if (slot >= record.sampleCount) return;
  const uint8_t relative = ReadSample(memory, SampleRecordAddress(memory, at, slot)).relativeNote;
  constexpr int kTopNote = 9 * 12 + 11;
  if (note + (static_cast<int8_t>(relative) >> 4) * 12 + (relative & 0x0F) > kTopNote) cell.note = kNoNote;
}

// Kxx as the rules take it: a key-off note in place of the row's note at once, or where the
// key-off waits for its tick the row's note plays until then, and K00 is a key-off note in place
// of the note beside it, which is never heard (covered by KeyOffEffectByTheRules).
RowCell WithKeyOffEffect(const PlayRules& rules, RowCell cell) {
  if (cell.effect != effect::KeyOff) return cell;
  if (!rules.keyOffEffectOnItsTick || cell.parameter == 0) {
    return {kKeyOff, cell.instrument, effect::None, 0, cell.volume};
  }
  return cell;
}

// Whether the row slides to its note: a tone portamento beside it, unless the rules start the
// note afresh on a channel whose note has stopped. With compatible Gxx a note beside the
// portamento presses a released key again.
void TakeTonePorta(Player& player, Channel& channel, bool inColumn) {
  const bool porta =
      channel.effect == effect::TonePorta || channel.effect == effect::TonePortaVolumeSlide || inColumn;
  const bool note = channel.rowNote < kNoteFade;
  channel.tonePorta =
      porta && !(note && player.rules.tonePortaOnStoppedNoteStarts && NoteHasStopped(player, channel)) ? 1
                                                                                                       : 0;
  if (player.rules.tonePortaKeepsKeyOff && player.song.compatibleGxx && channel.tonePorta == 1 && note) {
    channel.keyReleased = 0;
  }
}

// A row without a retrigger starts the retrigger's count again; where Rxy and the tremor count on
// across rows, only an instrument number (not beside a key-off) starts their counts again.
void RestartCounts(const PlayRules& rules, Channel& channel) {
  if (!IsRetrigger(channel.effect) && !rules.multiRetriggerKeepsItsCount) channel.retrigCounter = 0;
  if (channel.rowInstrument == kNoInstrument || channel.rowNote == kKeyOff) return;
  if (rules.multiRetriggerKeepsItsCount) channel.retrigCounter = 0;
  if (rules.tremorCountsOnAcrossRows) channel.tremorOn = channel.tremorCount = 0;
}

// The first sample of the instrument a row names, where it has one.
std::optional<SampleRecord> NamedSample(const Player& player, const Channel& channel) {
  const Song& song = player.song;
  const uint16_t named = channel.rowInstrument;
  if (named >= song.instrumentCount || named >= kMaxInstruments) return std::nullopt;
  const machine::AddressSpace& memory = player.platform.Memory();
  const uint32_t at = song.instruments[named].Linear();
  if (memory.Read8(at + kInstrumentSampleCountOffset) == 0) return std::nullopt;
  return ReadSample(memory, SampleRecordAddress(memory, at, 0));
}

// Where the rules say so, the volume of the sample an instrument number names, given before its
// delayed note starts.
void TakeVolumeBesideDelay(Player& player, Channel& channel) {
  if (!player.rules.noteDelayTakesVolumeAtOnce || channel.rowInstrument == 0xFF) return;
  if (const auto sample = NamedSample(player, channel)) channel.volume = channel.baseVolume = sample->volume;
}

// A note delayed past the last tick of its row: where the next row has no note, the delayed note's
// pitch comes on that row's first tick, and the playing sample goes on (covered by
// LateNoteDelayPitchesTheNextRow).
void PitchLateDelayedNote(Player& player, Channel& channel, const RowCell& next) {
  const bool late = channel.effect == effect::NoteDelay && channel.rowNote < 0xFD &&
                    channel.tickInRow < (channel.effectParam & 0x7F);
  if (!late || next.note < 0xFE) return;
  channel.noteOctave = channel.rowNote >> 4;
  channel.noteSemitone = channel.rowNote & 0x0F;
  StartNotePitch(channel, PitchModeOf(player));
}

// The row's note on its own tick: a cut, a note that starts (not under a tone portamento), or a
// key-off or note fade.
void TakeRowNote(Player& player, Channel& channel) {
  const bool releases = channel.rowNote == kKeyOff || channel.rowNote == kNoteFade;
  if (channel.rowNote == kNoteCut) {
    CutNote(channel);
  } else if (channel.tonePorta == 0 && channel.rowNote < kNoteFade) {
    SendToBackground(player, channel);
    channel.noteOctave = channel.rowNote >> 4;
    channel.noteSemitone = channel.rowNote & 0x0F;
    channel.triggerNote = 1;
    if (player.rules.notePressesKeyAgain) RestartEnvelopes(player.rules, channel);
  } else if (releases) {
    // A tone portamento has no target in a key-off; the key-off itself still happens (a delayed
    // one on its tick). Covered by KeyOffUnderTonePortamentoOrNoteDelay.
    ReleaseKey(player.rules, channel);
  }
}

// The row's vibrato and tone portamento, from its effect and its volume column.
void MarkVibratoAndTonePorta(Player& player, Channel& channel) {
  const uint8_t columnCommand = channel.rowVolume >> 4;
  if (IsVibratoEffect(channel.effect)) {
    channel.vibratoMode = 1;
  } else if (columnCommand == 0xA) {
    channel.vibratoMode = 2;
  }
  TakeTonePorta(player, channel, columnCommand == 0xE || IsColumnPortaStep(player.song, channel.rowVolume));
}

// Steps 3 to 12 of a row start: everything a repeated row skips.
void TakeRowCell(Player& player, Channel& channel, const RowCell& rowCell) {
  RowCell cell = WithKeyOffEffect(player.rules, rowCell);
  if (player.rules.noteCutStopsTheNote && cell.note == kKeyOff) cell.note = kNoteCut;
  if (player.rules.emptyKeysAreIgnored) DropEmptyKey(player, channel, cell);
  if (player.rules.notesPastTheTopAreIgnored) DropNotePastTheTop(player, channel, cell);
  if (player.rules.lateNoteDelayPitchesNextRow) PitchLateDelayedNote(player, channel, cell);
  channel.previousEffect = channel.effect;
  if (channel.effectParam != 0) channel.lastParam = channel.effectParam;
  channel.rowNote = cell.note;
  channel.rowInstrument = cell.instrument;
  channel.effect = cell.effect;
  channel.effectParam = cell.parameter;
  channel.rowVolume = cell.volume;

  channel.vibratoWasActive = channel.vibratoMode;
  channel.vibratoMode = 0;
  channel.arpeggioWasActive = channel.arpeggioActive;
  channel.arpeggioActive = 0;
  channel.arpeggioStep = 0;
  channel.triggerNote = 0;
  channel.offsetWindow = 0;
  RestartCounts(player.rules, channel);
  MarkVibratoAndTonePorta(player, channel);

  // A note delay of 0 ticks that would retrigger delays nothing; where a delay of 0 never starts
  // its note, the row's note, instrument and volume are dropped (covered by
  // NoteDelayOfZeroNeverStarts).
  const bool delayOfZero = channel.effect == effect::NoteDelay && (channel.effectParam & 0x7F) == 0;
  if (player.rules.noteDelayRetriggers && delayOfZero) channel.effect = effect::None;
  if (player.rules.noteDelayOfZeroNeverStarts && delayOfZero) {
    channel.rowNote = kNoNote;
    channel.rowInstrument = kNoInstrument;
    channel.rowVolume = kNoVolume;
  }
  const bool delayed = channel.effect == effect::NoteDelay;
  if (!delayed) TakeRowNote(player, channel);
  // A delayed note takes its instrument when it starts, on its own tick, as a note on the row tick
  // would: until then the channel's earlier note plays on untouched (covered by
  // DelayedNoteStartsWithItsInstrumentOnItsTick).
  // Where a delay retriggers, an instrument number beside a delay without a note waits too.
  const bool instrumentWaits = delayed && (channel.rowNote < kNoteFade ||
                                           (player.rules.noteDelayRetriggers && channel.rowNote == kNoNote));
  if (instrumentWaits) TakeVolumeBesideDelay(player, channel);
  if (channel.rowInstrument != 0xFF) channel.offsetStart = 0;  // the sample from its start again
  if (!instrumentWaits && (channel.rowInstrument != 0xFF || channel.triggerNote != 0))
    TakeInstrument(player, channel);
  if (channel.rowNote == kNoteFade && !delayed) channel.fading = 1;
  if (channel.triggerNote == 1) StartNote(player, channel);
  if (channel.rowVolume <= 0x40 && !delayed) channel.volume = channel.baseVolume = channel.rowVolume;
}

}  // namespace

// IT's ^^^, or where the rules cut it, S3M's ^^ and SCx: the note stops at once.
void CutNote(Channel& channel) {
  channel.volume = channel.baseVolume = 0;
  channel.voiceAction = 1;
  channel.noteCut = 1;
}

bool NoteIsCut(const PlayRules& rules, const Channel& channel) {
  return rules.noteCutStopsTheNote && channel.noteCut == 1;
}

void RestartEnvelopes(const PlayRules& rules, Channel& channel) {
  ResetModulations(rules, channel);
  channel.keyReleased = 0;
}

void TakeInstrument(Player& player, Channel& channel) {
  // Beside a tone portamento the playing sample goes on: an instrument number gives its sample's
  // volume and names the next notes' instrument; one without a sample to play changes nothing
  // (covered by TonePortaTakesOnlyVolume).
  if (player.rules.tonePortaTakesOnlyVolume && channel.tonePorta == 1 && channel.rowInstrument != 0xFF) {
    const auto sample = NamedSample(player, channel);
    if (!sample || sample->length == 0) return;
    channel.previousInstrument = channel.instrument;
    channel.instrument = channel.rowInstrument;
    channel.volume = channel.baseVolume = channel.defaultVolume = sample->volume;
    return;
  }
  if (channel.rowInstrument != 0xFF) TakeInstrumentNumber(player, channel);
  // Without a note the playing sample stays, with its own volume and panning again; the named
  // instrument waits for the next note.
  if (player.rules.loneInstrumentKeepsSample && channel.rowNote >= kNoteFade) {
    channel.volume = channel.baseVolume = channel.defaultVolume;
    if (channel.instrumentKind == kInstrumentKeyMap) channel.panning = channel.samplePanning;
    return;
  }
  if (!player.rules.sampleSwapAtEnd || channel.rowInstrument == 0xFF) {
    LookUpInstrument(player, channel);
    return;
  }
  // The named sample waits for the playing one to end, a looped one for the end of its loop; a
  // note started on this tick takes it at once (covered by SampleSwapAtEndPlaysTheNamedLoop).
  const bool playingLoops = (channel.loopMode & 1) != 0;
  const uint32_t playingStart = channel.voiceStart;
  const uint32_t playingLoopStart = channel.voiceLoopStart;
  LookUpInstrument(player, channel);
  const bool another = channel.voiceStart != playingStart || channel.voiceLoopStart != playingLoopStart;
  channel.swapPending = playingLoops && another ? 2 : 1;
}

void StartChannelRow(Player& player, Channel& channel, const RowCell& cell) {
  const bool repeated = player.engine.patternDelayActive == 1;
  // A tremolo swings the volume around baseVolume and a tremor mutes it; a row that does not go on
  // with them starts from baseVolume again (covered by TremoloEndsOnItsBaseVolume and
  // TremorGivesTheChannelItsVolumeBack). A tremor that counts on across rows leaves its silence
  // until a note, an instrument or a volume gives the volume back.
  const bool tremorMutesOnlyItsRows =
      !player.rules.tremorCountsOnAcrossRows || player.rules.tremorCountsEveryTick;
  const bool swings =
      channel.effect == effect::Tremolo || (channel.effect == effect::Tremor && tremorMutesOnlyItsRows);
  if (!repeated && swings && cell.effect != channel.effect) channel.volume = channel.baseVolume;
  channel.previousVolume = channel.volume;
  if (!repeated) TakeRowCell(player, channel, cell);
  channel.periodDelta = 0;
  if (repeated && player.rules.repeatedRowHasNoFirstTick) {
    channel.tickInRow = 0;
    RunTickVolumeCommand(player, channel);
    RunTickEffect(player, channel, channel.effect, channel.effectParam);
    // A row delay in ticks lengthens every repeat of its row, as it does the first.
    if (channel.effect == effect::TickDelay) TickDelay(player, channel, channel.effectParam);
  } else {
    RunRowVolumeCommand(player, channel);
    RunRowEffect(player, channel, channel.effect, channel.effectParam);
  }
  UpdateChannelOutput(player, channel);
  channel.tickInRow = 0;
}

bool NoteHasStopped(Player& player, const Channel& channel) {
  if (channel.voiceStopped == 1) return true;
  SelectVoice(player, channel.voice);
  return VoiceHasStopped(player);
}

bool HasPlayableSample(const Player& player, const Channel& channel) {
  const Song& song = player.song;
  if (channel.instrument >= song.instrumentCount || channel.instrument >= kMaxInstruments) {
    return false;
  }
  const uint32_t at = song.instruments[channel.instrument].Linear();
  return channel.sampleSlot < player.platform.Memory().Read8(at + kInstrumentSampleCountOffset);
}

}  // namespace zorvan::player
