// What each effect does on the first tick of its row, and the volume column's commands there.

#include <algorithm>
#include <array>

#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/engine/row_start.h"
#include "player/engine/tables.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

void Nothing(Player&, Channel&, uint8_t) {}

void Remember(Player& player, Channel& channel, uint8_t parameter) {
  RememberParameter(player.rules, channel, channel.effect, parameter);
}

// Three pitches: the base note, base + y and base + x semitones. Parameter 0 plays the last
// arpeggio's pitches again; a channel that never had one has no pitches to repeat and keeps its
// own note rather than sounding a frequency of 0 (covered by ArpeggioZeroWithoutAnEarlierOne).
void Arpeggio(Player& player, Channel& channel, uint8_t parameter) {
  if (parameter == 0) {
    if (channel.arpeggioFrequency[0] != 0) channel.arpeggioActive = 1;
    return;
  }
  channel.arpeggioActive = 1;
  const PitchMode mode = PitchModeOf(player);
  // Where the slid pitch rounds to the nearest semitone, a slide beyond half a semitone counts as the
  // semitone above (but not above B-9).
  int baseSemitone = channel.pitchSemitone;
  int baseOctave = channel.pitchOctave;
  const bool roundsUp = mode.linear && mode.nearestSemitone && channel.pitchFine > 32;
  if (roundsUp && (baseOctave < 9 || baseSemitone < 11) && ++baseSemitone == 12) {
    baseSemitone = 0;
    ++baseOctave;
  }
  // Where the rules wrap it, a note past the top of the tracker's three octaves (C-1 to B-3, here
  // octaves 3 to 5) reads on into the table's end mark, a period of 0 that holds the voice still,
  // and then the next table from its C-1 (covered by ArpeggioWrapsPastTheTop). Only the tracker's
  // own four-channel songs do: later trackers that wrote more channels go on up.
  const int tableIndex = (baseOctave - 3) * 12 + baseSemitone;
  const bool wraps = player.rules.arpeggioWrapsPastTheTop && player.song.fileChannelCount == 4 &&
                     tableIndex >= 0 && tableIndex < 36;
  auto frequencyAt = [&](int offset) {
    if (wraps && tableIndex + offset == 36) return uint16_t{0};
    if (wraps && tableIndex + offset > 36) {
      const int index = tableIndex + offset - 37;
      return StepFrequency(mode, channel.periodScale, index % 12 * 64, 3 + index / 12);
    }
    int semitone = baseSemitone + offset;
    int octave = baseOctave;
    while (semitone >= 12) {
      ++octave;
      semitone -= 12;
      if (octave > 9) {
        octave = 10;
        semitone = 11;
        break;
      }
    }
    return StepFrequency(mode, channel.periodScale, semitone * 64, octave);
  };
  channel.arpeggioFrequency = {channel.frequency, frequencyAt(Low(parameter)), frequencyAt(High(parameter))};
}

// The target of a tone portamento: the row's note with the sample's relative note.
void SetPortaTarget(Player& player, Channel& channel) {
  if (channel.rowNote >= kNoteFade) return;
  const NotePosition target = NormaliseNote((channel.rowNote & 0x0F) + channel.relativeSemitone,
                                            (channel.rowNote >> 4) + channel.relativeOctave);
  if (player.song.linearFrequencies) {
    channel.portaTarget = static_cast<uint32_t>((target.octave * 12 + target.semitone) * 64);
    const uint32_t current = (channel.pitchOctave * 12u + channel.pitchSemitone) * 64u + channel.pitchFine;
    channel.portaDirection = channel.portaTarget > current ? 1 : channel.portaTarget < current ? 2 : 0;
  } else {
    channel.portaTarget = NotePeriod(channel.periodScale, target.semitone, target.octave);
    channel.portaDirection = channel.portaTarget < channel.period   ? 1
                             : channel.portaTarget > channel.period ? 2
                                                                    : 0;
  }
}

void TonePorta(Player& player, Channel& channel, uint8_t parameter) {
  if (parameter != 0) channel.portaSpeed = static_cast<uint16_t>(parameter * 4);
  SetPortaTarget(player, channel);
}

// 3xx in the effect column: where a tone portamento in the volume column overrides it, its speed
// is not taken (the column's already is).
void EffectTonePorta(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.columnTonePortaOverridesEffect && (channel.rowVolume >> 4) == 0xE) parameter = 0;
  TonePorta(player, channel, parameter);
}

void Vibrato(Player&, Channel& channel, uint8_t parameter) {
  if (Low(parameter) != 0) channel.vibratoDepth = Low(parameter);
  if (High(parameter) != 0) channel.vibratoStep = static_cast<uint8_t>(High(parameter) * 4);
}

// Where the vibrato swings on every tick, the row's first swings too (covered by
// VibratoRisesFirstOnEveryTick).
void VibratoEffect(Player& player, Channel& channel, uint8_t parameter) {
  Vibrato(player, channel, parameter);
  if (VibratoRisesFirst(player)) RunTickEffect(player, channel, channel.effect, parameter);
}

void VibratoVolumeSlide(Player& player, Channel& channel, uint8_t parameter) {
  Remember(player, channel, parameter);
  if (VibratoRisesFirst(player)) RunTickEffect(player, channel, effect::Vibrato, parameter);
}

void TonePortaVolumeSlide(Player& player, Channel& channel, uint8_t parameter) {
  RememberParameter(player.rules, channel, effect::TonePortaVolumeSlide, parameter);
  SetPortaTarget(player, channel);
}

// Where the tremolo swings on every tick, the row's first swings too, unless the song has the old
// effects (covered by TremoloAtHalfDepthOnEveryTick).
void Tremolo(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.tremoloKeepsEachNibble) {
    if (High(parameter) != 0) channel.tremoloStep = static_cast<uint8_t>(High(parameter) * 4);
    if (Low(parameter) != 0) channel.tremoloDepth = Low(parameter);
  } else if (parameter != 0) {
    channel.tremoloStep = static_cast<uint8_t>(High(parameter) * 4);
    channel.tremoloDepth = Low(parameter);
  }
  if (player.rules.tremoloAtHalfDepthOnEveryTick && !player.song.oldEffects)
    RunTickEffect(player, channel, effect::Tremolo, parameter);
}

// A panning command ends a surround and the swing a panbrello left.
void SetPanning(Player&, Channel& channel, uint8_t parameter) {
  channel.panning = parameter;
  channel.surround = 0;
  channel.panbrelloOffset = 0;
}

// Taken only right after a note start (or a repeat of that row within 96 interrupts). The offset
// counts sample points: it is added to the voice's address, which for 16-bit data counts two-byte
// points, so it is compared with the points of the sample, not its bytes (covered by
// SampleOffsetCountsSamplePoints).
void SampleOffset(Player& player, Channel& channel, uint8_t parameter) {
  const PlayRules& rules = player.rules;
  if (rules.offsetMovesSampleStart || rules.offsetKeptForNotes) {
    // With or without a note the start moves on (or, kept, is set); a note of this row starts
    // from there, and where it moves, moves it on by the offset once more (covered by the effect
    // test modules ptoffset.mod and OffsetPastSampleEnd.s3m).
    parameter = RememberParameter(rules, channel, effect::SampleOffset, parameter);
    const uint32_t offset = (uint32_t{parameter} * 256) >> channel.rateHalvings;
    channel.offsetStart =
        rules.offsetMovesSampleStart ? std::min(channel.offsetStart + offset, channel.sampleLength) : offset;
    if (channel.triggerNote == 1) {
      StartFromOffset(rules, channel);
      if (rules.offsetMovesSampleStart) {
        channel.offsetStart = std::min(channel.offsetStart + offset, channel.sampleLength);
      }
    }
    return;
  }
  // An offset not taken is not remembered either where each effect keeps its own memory. Where
  // the rules take it beside a tone portamento, the playing sample goes on from there.
  const bool besidePorta = player.rules.offsetBesideTonePorta && channel.tonePorta == 1;
  if (channel.offsetWindow != 1 && !besidePorta) return;
  parameter = RememberParameter(player.rules, channel, effect::SampleOffset, parameter);
  const uint32_t offset =
      (uint32_t{channel.highOffset} << 16 | uint32_t{parameter} << 8) >> channel.rateHalvings;
  const uint32_t points = channel.sample16Bit ? channel.sampleLength / 2 : channel.sampleLength;
  if (offset < points) {
    channel.pendingOffset = offset;
    return;
  }
  channel.pendingOffset = 0;
  if (player.song.offsetPastEndStops) channel.voiceAction = 1;
}

void VolumeSlideFrom(Player& player, Channel& channel, uint8_t slot, uint8_t parameter) {
  parameter = RememberParameter(player.rules, channel, slot, parameter);
  if (player.song.fastVolumeSlides) SlideVolume(channel, parameter);
}

void VolumeSlide(Player& player, Channel& channel, uint8_t parameter) {
  VolumeSlideFrom(player, channel, effect::VolumeSlide, parameter);
}

// The next row start finds the pattern finished and continues at the order given.
void PositionJump(Player& player, Channel&, uint8_t parameter) {
  EngineState& engine = player.engine;
  engine.orderCounter = std::min<uint16_t>(parameter, player.song.songLength);
  engine.jumpPending = 0;
  engine.row = 256;
}

void SetVolume(Player&, Channel& channel, uint8_t parameter) {
  channel.volume = channel.baseVolume = std::min<uint8_t>(parameter, 64);
}

// Covered by PositionJumpAndBreakRules and EveryWayOutOfAPatternAtSpeedOne.
void PatternBreak(Player& player, Channel&, uint8_t parameter) {
  EngineState& engine = player.engine;
  engine.jumpPending = 1;
  engine.jumpTarget = engine.orderCounter + 1 > player.song.songLength ? uint16_t{0} : engine.orderCounter;
  engine.breakRow = engine.breakHold == 1 ? engine.lastBreakRow : std::min<uint16_t>(parameter, 63);
  engine.breakHold = 0;
}

void SetTempo(Player& player, Channel&, uint8_t parameter) {
  if (parameter < 32 || (parameter == 32 && !player.rules.tempo32IsATempo)) return;
  if (player.rules.tempoChangeAfterFirstTick) {
    player.engine.pendingTempo = parameter;
    return;
  }
  player.engine.tempo = parameter;
  TempoToIncrement(player, parameter);
}

void SetSpeed(Player& player, Channel&, uint8_t parameter) {
  player.engine.speed = player.engine.tickCountdown = parameter;
}

void FinePortaUp(Player& player, Channel& channel, uint8_t parameter) {
  channel.periodDelta -= RememberParameter(player.rules, channel, effect::FinePortaUp, parameter) * 4;
}

void FinePortaDown(Player& player, Channel& channel, uint8_t parameter) {
  channel.periodDelta += RememberParameter(player.rules, channel, effect::FinePortaDown, parameter) * 4;
}

void Glissando(Player&, Channel& channel, uint8_t parameter) { channel.glissando = parameter; }

// Numbers 0..3 name sine, ramp down, square and random, for all channels; the bit above them has
// no use there. Where each channel has its own, that bit keeps the position through notes.
void VibratoWaveform(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.waveformsPerChannel) {
    channel.vibratoControl = parameter & 7;
    return;
  }
  player.engine.vibratoTable = static_cast<Waveform>(parameter & 3);
}

void TremoloWaveform(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.waveformsPerChannel) {
    channel.tremoloControl = parameter & 7;
    return;
  }
  player.engine.tremoloTable = static_cast<Waveform>(parameter & 3);
}

void PanbrelloWaveform(Player&, Channel& channel, uint8_t parameter) {
  channel.panbrelloWaveform = static_cast<Waveform>(parameter & 3);
}

void Surround(Player&, Channel& channel, uint8_t parameter) { channel.surround = parameter; }

void HighOffset(Player&, Channel& channel, uint8_t parameter) { channel.highOffset = parameter; }

// Finetunes 8..15 are the negative ones. A note started on the same row is pitched again with the
// new scale, so it sounds with that finetune (covered by RowStartSettings and
// FinetuneRetunesTheNoteOfItsRow).
void SetFinetune(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.finetuneNeedsANote && channel.rowNote >= kNoteFade) return;
  const uint8_t index = static_cast<uint8_t>(parameter * 16 + 128);
  channel.periodScale = 34254848u / FinetuneRateTable[index];
  if (channel.triggerNote == 1) StartNotePitch(channel, PitchModeOf(player));
}

// One loop's steps: parameter 0 marks the loop row, others count the repetitions.
void LoopStep(uint8_t count, uint16_t decodedRow, uint16_t& loopRow, uint8_t& loopCount, uint8_t& loopJump) {
  if (count == 0) {
    loopRow = decodedRow;
    return;
  }
  loopJump = 0;
  if (loopCount != 0) {
    --loopCount;
    if (loopCount != 0) loopJump = 1;
  } else {
    loopCount = count;
    loopJump = 1;
  }
}

void PatternLoop(Player& player, Channel& channel, uint8_t parameter) {
  EngineState& engine = player.engine;
  if (parameter & 0x80) {
    LoopStep(parameter & 0x7F, engine.decodedRow, engine.globalLoopRow, engine.globalLoopCount,
             engine.globalLoopJump);
  } else {
    LoopStep(parameter, engine.decodedRow, channel.loopRow, channel.loopCount, channel.loopJump);
    if (player.rules.loopAndBreakShareTheTargetRow && channel.loopJump == 1)
      engine.breakRow = channel.loopRow;
  }
}

// Counts the row's first tick only when the retrigger goes on from the previous row.
void Retrigger(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.retriggerOnLaterTicks) {
    if (parameter == 0 && channel.triggerNote == 0) RetriggerWithEnvelopes(player.rules, channel);
    return;
  }
  if (player.rules.retriggerOnTickMultiples) {
    // The row's first tick retriggers too, unless the row has a note of its own.
    if (Low(parameter) != 0 && channel.rowNote >= 0xFE) channel.voiceAction = 2;
    return;
  }
  if (player.rules.separateParameterMemory) {
    parameter = RememberParameter(player.rules, channel, effect::Retrigger, parameter);
  }
  if (IsRetrigger(channel.previousEffect) && !NoteIsCut(player.rules, channel)) {
    if (parameter == 0 && !player.rules.noParameterMemory) parameter = channel.lastParam;
    ++channel.retrigCounter;
    if (channel.retrigCounter >= Low(parameter)) {
      channel.retrigCounter = 0;
      channel.voiceAction = 2;
      channel.volume = RetriggerVolume(channel.volume, High(parameter));
    }
  }
  channel.baseVolume = channel.volume;
}

// Where Rxy keeps its own count, a row repeated by EEx counts on as on any later tick.
void MultiRetrigger(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.multiRetriggerKeepsItsCount) {
    if (player.engine.patternDelayActive == 1) {
      MultiRetriggerStep(channel);
    } else {
      MultiRetriggerAtRowStart(channel, parameter);
    }
  } else {
    Retrigger(player, channel, parameter);
  }
}

void FineVolumeUpFrom(Player& player, Channel& channel, uint8_t slot, uint8_t parameter) {
  parameter = RememberParameter(player.rules, channel, slot, parameter);
  channel.volume = static_cast<uint16_t>(std::min(channel.volume + parameter, 64));
  channel.baseVolume = channel.volume;
}

void FineVolumeDownFrom(Player& player, Channel& channel, uint8_t slot, uint8_t parameter) {
  parameter = RememberParameter(player.rules, channel, slot, parameter);
  channel.volume = static_cast<uint16_t>(std::max(channel.volume - parameter, 0));
  channel.baseVolume = channel.volume;
}

void FineVolumeUp(Player& player, Channel& channel, uint8_t parameter) {
  FineVolumeUpFrom(player, channel, effect::FineVolumeUp, parameter);
}

void FineVolumeDown(Player& player, Channel& channel, uint8_t parameter) {
  FineVolumeDownFrom(player, channel, effect::FineVolumeDown, parameter);
}

// Undoes this row's volume until the delayed note starts (bit 7 keeps it).
void NoteDelay(Player&, Channel& channel, uint8_t parameter) {
  if (parameter & 0x80) return;
  channel.volume = channel.baseVolume = channel.previousVolume;
}

// Where the tremor counts every tick, the row's first counts too, and where it also counts on
// across rows, without the old effects its phases last x and y ticks (0 as 1) rather than x + 1 and y + 1 (covered by
// TremorCountsEveryTick).
void Tremor(Player& player, Channel& channel, uint8_t parameter) {
  const bool everyTick = player.rules.tremorCountsEveryTick;
  if (parameter != 0) {
    const int shorter =
        everyTick && player.rules.tremorCountsOnAcrossRows && player.song.oldEffects == 0 ? 1 : 0;
    channel.tremorOnTicks = static_cast<uint8_t>(std::max<int>(High(parameter), shorter) - shorter);
    channel.tremorOffTicks = static_cast<uint8_t>(std::max<int>(Low(parameter), shorter) - shorter);
  }
  if (player.rules.tremorCountsOnAcrossRows) {
    if (everyTick) RunTickEffect(player, channel, effect::Tremor, parameter);
    return;
  }
  if (channel.previousEffect != effect::Tremor) {
    channel.tremorVolume = channel.volume;
    channel.tremorOn = 1;
    channel.tremorCount = 0;
  } else {
    // A going tremor sounds at what this row left: a new instrument's volume or a set volume.
    channel.tremorVolume = channel.baseVolume;
  }
  // Where every tick counts, the row's first does too (covered by TremorCountsEveryTick).
  if (player.rules.tremorCountsEveryTick) RunTickEffect(player, channel, effect::Tremor, parameter);
}

void ExtraFinePortaUp(Player& player, Channel& channel, uint8_t parameter) {
  channel.periodDelta -= RememberParameter(player.rules, channel, effect::ExtraFinePortaUp, parameter);
}

void ExtraFinePortaDown(Player& player, Channel& channel, uint8_t parameter) {
  channel.periodDelta += RememberParameter(player.rules, channel, effect::ExtraFinePortaDown, parameter);
}

void SetGlobalVolume(Player& player, Channel&, uint8_t parameter) {
  player.engine.globalVolume = std::min<uint16_t>(parameter, GlobalVolumeTop(player.song));
}

void FineGlobalVolumeSlide(Player& player, Channel&, uint8_t parameter) {
  uint16_t& global = player.engine.globalVolume;
  const int moved = global + High(parameter) - Low(parameter);
  global = static_cast<uint16_t>(std::clamp(moved, 0, int{GlobalVolumeTop(player.song)}));
}

// Moves one envelope to tick `position`; returns whether its last point was reached. An envelope
// without points has nowhere to move.
bool MoveEnvelope(ChannelEnvelope& envelope, uint16_t position) {
  if (envelope.pointCount == 0) return false;
  const int last = std::min<int>(envelope.pointCount, int{kEnvelopePoints}) - 1;
  if (position >= envelope.x[last]) {
    envelope.tick = static_cast<uint16_t>(std::max(envelope.x[last] - 1, 0));
    envelope.point = static_cast<uint8_t>(std::max(last - 1, 0));
    return true;
  }
  envelope.tick = position;
  envelope.point = 0;
  for (int i = 1; i <= last; ++i) {
    if (envelope.x[i] <= position) envelope.point = static_cast<uint8_t>(i);
  }
  return false;
}

// Lxx: both envelopes to tick xx, or where the rules say so the panning envelope only where the
// volume envelope has its sustain switched on.
void SetEnvelopePosition(Player& player, Channel& channel, uint8_t parameter) {
  uint16_t position = parameter;
  if (MoveEnvelope(channel.volEnv, position)) {
    const int last = std::min<int>(channel.volEnv.pointCount, int{kEnvelopePoints}) - 1;
    position = static_cast<uint16_t>(std::max(channel.volEnv.x[last] - 1, 0));
  }
  constexpr uint8_t kSustainOn = 0x02;
  if (player.rules.panPositionNeedsVolumeSustain && !(channel.volEnv.flags & kSustainOn)) return;
  MoveEnvelope(channel.panEnv, position);
}

constexpr std::array<EffectRoutine, 128> kRowRoutines = [] {
  std::array<EffectRoutine, 128> table{};
  table.fill(Nothing);
  table[effect::Arpeggio] = Arpeggio;
  table[effect::PortaUp] = Remember;
  table[effect::PortaDown] = Remember;
  table[effect::TonePorta] = EffectTonePorta;
  table[effect::Vibrato] = VibratoEffect;
  table[effect::TonePortaVolumeSlide] = TonePortaVolumeSlide;
  table[effect::VibratoVolumeSlide] = VibratoVolumeSlide;
  table[effect::Tremolo] = Tremolo;
  table[effect::SetPanning] = SetPanning;
  table[effect::SampleOffset] = SampleOffset;
  table[effect::VolumeSlide] = VolumeSlide;
  table[effect::PositionJump] = PositionJump;
  table[effect::SetVolume] = SetVolume;
  table[effect::PatternBreak] = PatternBreak;
  table[effect::SetTempo] = SetTempo;
  table[effect::SetSpeed] = SetSpeed;
  table[effect::FinePortaUp] = FinePortaUp;
  table[effect::FinePortaDown] = FinePortaDown;
  table[effect::Glissando] = Glissando;
  table[effect::VibratoWaveform] = VibratoWaveform;
  table[effect::SetFinetune] = SetFinetune;
  table[effect::PatternLoop] = PatternLoop;
  table[effect::TremoloWaveform] = TremoloWaveform;
  table[effect::PanningSlide] = Remember;
  table[effect::Retrigger] = Retrigger;
  table[effect::MultiRetrigger] = MultiRetrigger;
  table[effect::FineVolumeUp] = FineVolumeUp;
  table[effect::FineVolumeDown] = FineVolumeDown;
  table[effect::NoteDelay] = NoteDelay;
  table[effect::Tremor] = Tremor;
  table[effect::ExtraFinePortaUp] = ExtraFinePortaUp;
  table[effect::ExtraFinePortaDown] = ExtraFinePortaDown;
  table[effect::SetGlobalVolume] = SetGlobalVolume;
  table[effect::FineVibrato] = VibratoEffect;
  table[effect::GlobalVolumeSlide] = Remember;
  table[effect::SetEnvelopePosition] = SetEnvelopePosition;
  table[effect::SetChannelVolume] = SetChannelVolume;
  table[effect::ChannelVolumeSlide] = ChannelVolumeFineSlide;
  table[effect::NoteActions] = NoteActions;
  table[effect::TickDelay] = TickDelay;
  table[effect::ChannelPanningSlide] = ChannelPanningFineSlide;
  table[effect::Panbrello] = SetPanbrello;
  table[effect::PanbrelloWaveform] = PanbrelloWaveform;
  table[effect::Surround] = Surround;
  table[effect::HighOffset] = HighOffset;
  table[effect::FineGlobalVolumeSlide] = FineGlobalVolumeSlide;
  return table;
}();

// Volume column at the row start, by the high nibble of rowVolume (4xh..Exh).
// Where the column's slides share a memory of their own, they take no other; covered by
// ColumnSlidesShareTheirOwnMemory.
void ColumnSlide(Player& p, Channel& c, uint8_t x, bool up) {
  if (!p.rules.columnSlidesShareOneMemory) return VolumeSlideFrom(p, c, kColumnMemory, up ? x * 16 : x);
  x = ColumnSlideAmount(c, x);
  if (p.song.fastVolumeSlides) SlideVolume(c, up ? x * 16 : x);
}

void ColumnFineSlide(Player& p, Channel& c, uint8_t x, bool up) {
  if (!p.rules.columnSlidesShareOneMemory) {
    return up ? FineVolumeUpFrom(p, c, kColumnMemory, x) : FineVolumeDownFrom(p, c, kColumnMemory, x);
  }
  x = ColumnSlideAmount(c, x);
  c.volume = c.baseVolume = static_cast<uint16_t>(std::clamp(c.volume + (up ? x : -x), 0, 64));
}

void ColumnSlideDown(Player& p, Channel& c, uint8_t x) { ColumnSlide(p, c, x, false); }
void ColumnSlideUp(Player& p, Channel& c, uint8_t x) { ColumnSlide(p, c, x, true); }
void ColumnFineDown(Player& p, Channel& c, uint8_t x) { ColumnFineSlide(p, c, x, false); }
void ColumnFineUp(Player& p, Channel& c, uint8_t x) { ColumnFineSlide(p, c, x, true); }
void ColumnVibratoSpeed(Player& p, Channel& c, uint8_t x) { Vibrato(p, c, x * 16); }
void ColumnVibratoDepth(Player& p, Channel& c, uint8_t x) { Vibrato(p, c, x); }
void ColumnSetPanning(Player& p, Channel& c, uint8_t x) { SetPanning(p, c, x * 16); }
void ColumnTonePorta(Player& p, Channel& c, uint8_t x) { TonePorta(p, c, x * 16); }
void ColumnTonePortaStep(Player& p, Channel& c, uint8_t x) { TonePorta(p, c, kColumnPortaSpeed[x]); }

constexpr std::array<EffectRoutine, 16> kRowColumnRoutines = {
    Nothing,
    Nothing,
    Nothing,
    Nothing,
    Nothing,
    ColumnSlideDown,
    ColumnSlideUp,
    ColumnFineDown,
    ColumnFineUp,
    ColumnVibratoSpeed,
    ColumnVibratoDepth,
    ColumnSetPanning,
    Nothing,
    Nothing,
    ColumnTonePorta,
    ColumnTonePortaStep,
};

}  // namespace

void RunRowEffect(Player& player, Channel& channel, uint8_t effectNumber, uint8_t parameter) {
  kRowRoutines[effectNumber & 0x7F](player, channel, parameter);
}

void RunRowVolumeCommand(Player& player, Channel& channel) {
  const uint8_t command = channel.rowVolume;
  if (command < 0x41 || (command > 0xEF && !IsColumnPortaStep(player.song, command))) return;
  constexpr uint8_t kColumnPanning = 0xB;
  if (player.rules.delayedKeyOffIgnoresColumnPanning && (command >> 4) == kColumnPanning &&
      channel.rowNote == kKeyOff && channel.effect == effect::NoteDelay) {
    return;
  }
  // A column command of 0 takes the effect memory for itself only: the row's effect keeps its
  // own parameter (covered by ColumnMemoryLeavesTheRowEffectAlone).
  const uint8_t rowParameter = channel.effectParam;
  kRowColumnRoutines[command >> 4](player, channel, static_cast<uint8_t>(command & 0x0F));
  channel.effectParam = rowParameter;
}

// A note starts where 9xx has moved the sample's start; at the end it does not sound, or where
// the rules play the loop, a looped sample wraps round into its loop as the card's loop takes a
// voice past its end. The start counts sample points.
void StartFromOffset(const PlayRules& rules, Channel& channel) {
  const uint32_t points = channel.sample16Bit ? channel.sampleLength / 2 : channel.sampleLength;
  uint32_t start = channel.offsetStart;
  if (start >= points) {
    const uint32_t loopStart = channel.voiceLoopStart - channel.voiceStart;
    if (!rules.offsetPastEndPlaysLoop || (channel.loopMode & 1) == 0 || loopStart >= points) {
      channel.pendingOffset = 0;
      channel.voiceAction = 1;
      return;
    }
    start = loopStart + (start - loopStart) % (points - loopStart);
  }
  channel.pendingOffset = static_cast<uint16_t>(std::min<uint32_t>(start, 0xFFFF));
  channel.voiceAction = 2;
}

uint16_t RetriggerVolume(uint16_t volume, uint8_t change) {
  const int v = volume;
  int result = v;
  switch (change & 0x0F) {
    case 1:
      result = v - 1;
      break;
    case 2:
      result = v - 2;
      break;
    case 3:
      result = v - 4;
      break;
    case 4:
      result = v - 8;
      break;
    case 5:
      result = v - 16;
      break;
    case 6:
      result = v * 2 / 3;
      break;
    case 7:
      result = v / 2;
      break;
    case 9:
      result = v + 1;
      break;
    case 0xA:
      result = v + 2;
      break;
    case 0xB:
      result = v + 4;
      break;
    case 0xC:
      result = v + 8;
      break;
    case 0xD:
      result = v + 16;
      break;
    case 0xE:
      result = v * 3 / 2;
      break;
    case 0xF:
      result = v * 2;
      break;
    default:
      break;
  }
  return static_cast<uint16_t>(std::clamp(result, 0, 64));
}

}  // namespace zorvan::player
