// What each effect does on the ticks of its row after the first, and the volume column's
// commands there.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "player/engine/effects.h"
#include "player/engine/row_start.h"
#include "player/engine/tables.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

void Nothing(Player&, Channel&, uint8_t) {}

void PortaUp(Player&, Channel& channel, uint8_t parameter) { channel.periodDelta -= parameter * 4; }

void PortaDown(Player&, Channel& channel, uint8_t parameter) { channel.periodDelta += parameter * 4; }

// Where the tone portamento keeps its direction: one step the way its note set it, and at the
// target (or past it) the target, from where it goes on downwards. `pitch` and `target` count up
// with the pitch: linear steps, or the period negated; `pitch` has this tick's slides already in
// it, so that a second portamento on the row (the volume column's) does not overshoot.
void DirectedTonePorta(Channel& channel, int64_t pitch, int64_t target) {
  if (channel.portaDirection == 0) return;
  const bool up = channel.portaDirection == 1;
  int64_t next = up ? pitch + channel.portaSpeed : pitch - channel.portaSpeed;
  if (up ? next >= target : next <= target) {
    next = target;
    channel.portaDirection = 2;
  }
  channel.periodDelta += static_cast<int32_t>(pitch - next);  // a positive delta lowers the pitch
}

// Covered by TonePortamentoStopsAtTarget and TonePortaKeepsItsDirection. Where the target outlives
// notes, a target of 0 is none, and the slide that reaches it clears it (covered by
// PortaTargetOutlivesNotes).
void TonePorta(Player& player, Channel& channel, uint8_t) {
  const bool linear = player.song.linearFrequencies != 0;
  if (player.rules.tonePortaKeepsItsDirection) {
    if (linear) {
      const int64_t pitch = (channel.pitchOctave * 12 + channel.pitchSemitone) * 64 + channel.pitchFine;
      DirectedTonePorta(channel, pitch - channel.periodDelta, channel.portaTarget);
    } else {
      DirectedTonePorta(channel, -(int64_t{channel.period} + channel.periodDelta),
                        -int64_t{channel.portaTarget});
    }
    return;
  }
  if (!linear) {
    const bool clears = player.rules.portaTargetOutlivesNotes;
    if (channel.period == channel.portaTarget || (clears && channel.portaTarget == 0)) return;
    const int64_t distance = std::llabs(int64_t{channel.portaTarget} - channel.period);
    const int32_t step = static_cast<int32_t>(std::min<int64_t>(channel.portaSpeed, distance));
    channel.periodDelta += channel.portaTarget > channel.period ? step : -step;
    if (clears && step == distance) channel.portaTarget = 0;
    return;
  }
  const uint16_t current =
      static_cast<uint16_t>((channel.pitchOctave * 12 + channel.pitchSemitone) * 64 + channel.pitchFine);
  const uint16_t target = static_cast<uint16_t>(channel.portaTarget);
  const uint16_t distance = static_cast<uint16_t>(target > current ? target - current : current - target);
  const int32_t step = std::min(channel.portaSpeed, distance);
  channel.periodDelta += target > current ? -step : step;
}

// The vibrato's and the tremolo's waveforms: the song's, or where each channel has its own, the
// channel's.
Waveform VibratoTable(const Player& player, const Channel& channel) {
  if (player.rules.waveformsPerChannel) return static_cast<Waveform>(channel.vibratoControl & 3);
  return player.engine.vibratoTable;
}

Waveform TremoloTable(const Player& player, const Channel& channel) {
  if (player.rules.waveformsPerChannel) return static_cast<Waveform>(channel.tremoloControl & 3);
  return player.engine.tremoloTable;
}

void VibratoBy(Player& player, Channel& channel, int shift) {
  channel.vibratoPos = static_cast<uint8_t>(channel.vibratoPos + channel.vibratoStep);
  const Waveform table = VibratoTable(player, channel);
  int value = WaveformOf(table)[channel.vibratoPos];
  // The falling ramp: 2 x the position read as signed, the table's ramp turned over half a wave on.
  if (player.rules.vibratoRampFallsFromTheCentre && table == Waveform::RampDown) {
    value = static_cast<int8_t>(channel.vibratoPos) * 2;
  }
  // Where the vibrato rises first, the wave's first half raises the pitch.
  const int swing = (value * channel.vibratoDepth) >> shift;
  channel.periodDelta += VibratoRisesFirst(player) ? -swing : swing;
}

void Vibrato(Player& player, Channel& channel, uint8_t) { VibratoBy(player, channel, 5); }

bool IsEffectVibrato(uint8_t effectNumber) {
  return effectNumber == effect::Vibrato || effectNumber == effect::VibratoVolumeSlide;
}

// The volume column's vibrato; where a vibrato beside it in the effect column swings the pitch
// once, the column's only moves the waveform on.
void ColumnVibrato(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.doubleVibratoSwingsOnce && IsEffectVibrato(channel.effect)) {
    channel.vibratoPos = static_cast<uint8_t>(channel.vibratoPos + channel.vibratoStep);
    return;
  }
  Vibrato(player, channel, parameter);
}
void FineVibrato(Player& player, Channel& channel, uint8_t) { VibratoBy(player, channel, 7); }

void VolumeSlide(Player&, Channel& channel, uint8_t parameter) { SlideVolume(channel, parameter); }

void TonePortaVolumeSlide(Player& player, Channel& channel, uint8_t parameter) {
  VolumeSlide(player, channel, parameter);
  TonePorta(player, channel, parameter);
}

void VibratoVolumeSlide(Player& player, Channel& channel, uint8_t parameter) {
  VolumeSlide(player, channel, parameter);
  Vibrato(player, channel, parameter);
}

// floor(255 * sin(pi * i / 32)): the half wave the XM tracker's tremolo steps through.
constexpr std::array<uint8_t, 32> kHalfSine = [] {
  std::array<uint8_t, 32> table{};
  for (int i = 0; i < 32; ++i) {
    table[i] = static_cast<uint8_t>(255 * table_math::Sin(table_math::kPi * i / 32) + 1e-9);
  }
  return table;
}();

// The swing where the tremolo's ramp follows the vibrato: the position's bits 2..6 step through a
// half wave, bit 7 gives its sign; the ramp's half wave is turned over by the vibrato's bit 7.
int HalfWaveSwing(const Player& player, const Channel& channel) {
  const int step = (channel.tremoloPos >> 2) & 0x1F;
  int value = 255;
  const Waveform table = TremoloTable(player, channel);
  if (table == Waveform::Sine) {
    value = kHalfSine[step];
  } else if (table == Waveform::RampDown) {
    value = channel.vibratoPos >= 128 ? 255 - (step << 3) : step << 3;
  }
  const int swing = (value * channel.tremoloDepth) >> 6;
  return channel.tremoloPos < 128 ? swing : -swing;
}

// Swings around baseVolume; covered by TremoloClipsAt64AndTremolo40hZeroesDepth.
void Tremolo(Player& player, Channel& channel, uint8_t) {
  if (player.rules.tremoloRampFollowsVibrato) {
    channel.volume =
        static_cast<uint16_t>(std::clamp(channel.baseVolume + HalfWaveSwing(player, channel), 0, 64));
    channel.tremoloPos = static_cast<uint8_t>(channel.tremoloPos + channel.tremoloStep);
    return;
  }
  // At half depth on every tick the swing comes from the position the tick starts at.
  const bool everyTick = player.rules.tremoloAtHalfDepthOnEveryTick;
  const uint8_t position = channel.tremoloPos;
  channel.tremoloPos = static_cast<uint8_t>(channel.tremoloPos + channel.tremoloStep);
  const int value = WaveformOf(TremoloTable(player, channel))[everyTick ? position : channel.tremoloPos];
  const int swing = (value * channel.tremoloDepth) >> (everyTick ? 7 : 6);
  channel.volume = static_cast<uint16_t>(std::clamp(channel.baseVolume + swing, 0, 64));
}

// A break repeated by a pattern delay goes to the row the last break went to, unless the rules
// take the row after its own target.
void PatternBreak(Player& player, Channel&, uint8_t) {
  if (player.engine.patternDelayActive == 1 && !player.rules.jumpBesideRowDelaySkipsTarget) {
    player.engine.breakHold = 2;
  }
}

void PanningSlide(Player&, Channel& channel, uint8_t parameter) {
  if (High(parameter) != 0) {
    channel.panning = static_cast<uint8_t>(std::min(channel.panning + High(parameter), 255));
  } else {
    channel.panning = static_cast<uint8_t>(std::max(channel.panning - Low(parameter), 0));
  }
}

void Retrigger(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.retriggerOnLaterTicks) {
    if (Low(parameter) != 0 && channel.tickInRow % Low(parameter) == 0)
      RetriggerWithEnvelopes(player.rules, channel);
    return;
  }
  if (player.rules.retriggerOnTickMultiples) {
    if (Low(parameter) != 0 && channel.tickInRow % Low(parameter) == 0) channel.voiceAction = 2;
    return;
  }
  if (parameter == 0 && !player.rules.separateParameterMemory && !player.rules.noParameterMemory)
    parameter = channel.lastParam;
  if (player.rules.retriggerSkipsEndedNote && NoteHasStopped(player, channel)) return;
  if (NoteIsCut(player.rules, channel)) return;
  ++channel.retrigCounter;
  if (channel.retrigCounter >= Low(parameter)) {
    channel.retrigCounter = 0;
    channel.voiceAction = 2;
    channel.volume = RetriggerVolume(channel.volume, High(parameter));
  }
  channel.baseVolume = channel.volume;
}

void MultiRetrigger(Player& player, Channel& channel, uint8_t parameter) {
  if (player.rules.multiRetriggerKeepsItsCount) {
    MultiRetriggerStep(channel);
  } else {
    Retrigger(player, channel, parameter);
  }
}

// Where the cut stops the note, it does so once, on its tick: IT's SCx leaves the channel its
// volume for a later note without an instrument (covered by NoteCutStopsTheNoteOnItsTick).
void NoteCut(Player& player, Channel& channel, uint8_t parameter) {
  if (parameter == 0 || channel.tickInRow < parameter) return;
  if (player.rules.noteCutStopsTheNote) {
    if (channel.tickInRow == parameter) CutNote(channel);
    return;
  }
  channel.volume = 0;
  if (player.rules.noteCutEffectStopsTheVoice && channel.tickInRow == parameter) channel.voiceAction = 1;
}

// A note delay that retriggers: on its tick the row's note starts, or without one the note
// playing starts again, with its envelopes from the start. A delayed key-off only restarts the
// envelopes, or without a volume envelope silences the note; the row's volume, or the volume of
// an instrument named beside it, is the note's from then on either way (covered by
// DelayedKeyOffTakesTheRowsVolume and the effect test modules' delay tests).
void DelayedRetrigger(Player& player, Channel& channel) {
  RestartEnvelopes(player.rules, channel);
  const bool keyOff = channel.rowNote == 0xFE;
  if (keyOff && !VolumeEnvelopeOn(channel)) channel.volume = channel.baseVolume = 0;
  // A delay without a note plays the last note again, with the instrument named beside it.
  if (channel.rowNote == kNoNote && channel.rowInstrument != 0xFF) {
    channel.rowNote = static_cast<uint8_t>(channel.noteOctave << 4 | channel.noteSemitone);
  }
  if (channel.rowNote < kNoteFade) {
    channel.noteOctave = channel.rowNote >> 4;
    channel.noteSemitone = channel.rowNote & 0x0F;
    // A delayed note is a note of its own beside a portamento too: its instrument's sample starts,
    // and the portamento goes on to its old target on the later ticks.
    const uint8_t tonePorta = channel.tonePorta;
    channel.tonePorta = 0;
    TakeInstrument(player, channel);
    channel.tonePorta = tonePorta;
    StartNotePitch(channel, PitchModeOf(player));
  }
  if (channel.rowVolume <= 0x40) {
    channel.volume = channel.baseVolume = channel.rowVolume;
  } else if (channel.rowInstrument != 0xFF) {
    channel.volume = channel.baseVolume = channel.defaultVolume;
  }
  if (keyOff) return;
  RestartWaveforms(player.rules, channel);
  channel.offsetWindow = 1;
  channel.triggerAge = 0;
  channel.voiceAction = 2;
}

// Starts the row's note once its tick has come, with the row's instrument; covered by
// NoteDelayStartsOnItsTick and DelayedNoteStartsWithItsInstrumentOnItsTick.
void NoteDelay(Player& player, Channel& channel, uint8_t parameter) {
  if (channel.tickInRow < (parameter & 0x7F)) return;
  if (player.rules.noteDelayRetriggers) {
    if (channel.tickInRow == (parameter & 0x7F)) DelayedRetrigger(player, channel);
    return;
  }
  // Where every repetition of the row starts the note again, the row's note stays for the next
  // one: the note starts on the delay's own tick (ED0's on the first tick after the row's).
  const bool everyRepeat = player.rules.noteDelayOnEveryRepeat;
  if (everyRepeat && channel.tickInRow != std::max(parameter & 0x7F, 1)) return;
  if (player.rules.noteCutStopsTheNote && channel.rowNote == kNoteCut) {  // a delayed cut
    channel.rowNote = 0xFF;
    CutNote(channel);
    return;
  }
  if (channel.rowNote == 0xFE) {  // a delayed key-off
    channel.rowNote = 0xFF;
    ReleaseKey(player.rules, channel);
    return;
  }
  if (channel.rowNote >= kNoteFade) return;
  channel.noteOctave = channel.rowNote >> 4;
  channel.noteSemitone = channel.rowNote & 0x0F;
  TakeInstrument(player, channel);
  const NotePosition pitch = NormaliseNote(channel.noteSemitone + channel.relativeSemitone,
                                           channel.noteOctave + channel.relativeOctave);
  channel.pitchSemitone = static_cast<uint8_t>(pitch.semitone);
  channel.pitchOctave = static_cast<uint8_t>(pitch.octave);
  if (!everyRepeat) channel.rowNote = 0xFF;
  if (channel.rowVolume <= 0x40) {
    channel.volume = channel.baseVolume = channel.rowVolume;
  } else if (channel.rowInstrument != 0xFF) {
    channel.volume = channel.baseVolume = channel.defaultVolume;
  }
  channel.vibratoPos = channel.tremoloPos = 0x80;
  channel.offsetWindow = 1;
  channel.triggerAge = 0;
  channel.period = NotePeriod(channel.periodScale, pitch.semitone, pitch.octave);
  channel.frequency = CardFrequency(PitchModeOf(player).frequencyConstant, channel.period);
  channel.voiceAction = 2;
}

// Kxx where the key-off waits for tick x.
void KeyOffOnItsTick(Player& player, Channel& channel, uint8_t parameter) {
  if (channel.tickInRow == parameter) ReleaseKey(player.rules, channel);
}

// EEx on the row's second tick: the first channel's, or where the last delay wins, the rightmost
// one's (EE0 too), but never again on the row's repeats; where the rules count SE0 it is a delay
// of none that still wins.
void PatternDelay(Player& player, Channel& channel, uint8_t parameter) {
  EngineState& engine = player.engine;
  if (player.rules.lastRowDelayWins) {
    if (engine.rowIsRepeat == 1 || channel.tickInRow != 1) return;
    engine.patternDelayActive = parameter != 0 ? 1 : 0;
    engine.patternDelayCount = static_cast<uint8_t>(parameter + 1);
    engine.patternDelayRow = engine.decodedRow;
    return;
  }
  if (engine.patternDelayActive == 1 || (parameter == 0 && !player.rules.rowDelayOfZeroCounts)) return;
  engine.patternDelayCount = static_cast<uint8_t>(parameter + 1);
  engine.patternDelayActive = 1;
  engine.patternDelayRow = engine.decodedRow;
}

// Where the tremor counts on across rows, tremorCount is the ticks left in the phase after this
// one; a channel that never had one starts in the silent phase with none left, so its first tick
// sounds.
void TremorCountingOn(Channel& channel) {
  if (channel.tremorCount == 0) {
    channel.tremorOn ^= 1;
    channel.tremorCount = channel.tremorOn == 1 ? channel.tremorOnTicks : channel.tremorOffTicks;
  } else {
    --channel.tremorCount;
  }
  channel.volume = channel.tremorOn == 1 ? channel.baseVolume : 0;
}

// Covered by TremorAlternatesOnAndOffTicks and TremorGivesTheChannelItsVolumeBack.
void Tremor(Player& player, Channel& channel, uint8_t) {
  if (player.rules.tremorCountsOnAcrossRows) {
    TremorCountingOn(channel);
    return;
  }
  // Where every tick counts, each phase lasts one tick more than its nibble.
  const int longer = player.rules.tremorCountsEveryTick ? 1 : 0;
  int n = channel.tremorCount + 1;
  if (channel.tremorOn == 1) {
    channel.volume = channel.baseVolume = channel.tremorVolume;
    if (n >= channel.tremorOnTicks + longer) {
      n = 0;
      channel.tremorOn = 0;
    }
  } else {
    // The silent phase only mutes: baseVolume keeps the level the tremor gives back.
    channel.volume = 0;
    if (n >= channel.tremorOffTicks + longer) {
      n = 0;
      channel.tremorOn = 1;
    }
  }
  channel.tremorCount = static_cast<uint8_t>(n);
}

void GlobalVolumeSlide(Player& player, Channel&, uint8_t parameter) {
  uint16_t& global = player.engine.globalVolume;
  if (High(parameter) != 0) {
    global = static_cast<uint16_t>(std::min(global + High(parameter), int{GlobalVolumeTop(player.song)}));
  } else {
    global = static_cast<uint16_t>(std::max(global - Low(parameter), 0));
  }
}

constexpr std::array<EffectRoutine, 128> kTickRoutines = [] {
  std::array<EffectRoutine, 128> table{};
  table.fill(Nothing);
  table[effect::PortaUp] = PortaUp;
  table[effect::PortaDown] = PortaDown;
  table[effect::TonePorta] = TonePorta;
  table[effect::Vibrato] = Vibrato;
  table[effect::TonePortaVolumeSlide] = TonePortaVolumeSlide;
  table[effect::VibratoVolumeSlide] = VibratoVolumeSlide;
  table[effect::Tremolo] = Tremolo;
  table[effect::VolumeSlide] = VolumeSlide;
  table[effect::PatternBreak] = PatternBreak;
  table[effect::PanningSlide] = PanningSlide;
  table[effect::Retrigger] = Retrigger;
  table[effect::MultiRetrigger] = MultiRetrigger;
  table[effect::NoteCut] = NoteCut;
  table[effect::NoteDelay] = NoteDelay;
  table[effect::PatternDelay] = PatternDelay;
  table[effect::Tremor] = Tremor;
  table[effect::FineVibrato] = FineVibrato;
  table[effect::GlobalVolumeSlide] = GlobalVolumeSlide;
  table[effect::ChannelVolumeSlide] = ChannelVolumeSlide;
  table[effect::TempoSlide] = TempoSlide;
  table[effect::KeyOff] = KeyOffOnItsTick;
  table[effect::ChannelPanningSlide] = ChannelPanningSlide;
  table[effect::Panbrello] = Panbrello;
  return table;
}();

// Volume column on the following ticks, by the high nibble of rowVolume (4xh..Exh).
// Where the column's slides share a memory, the row start has put this row's amount there.
uint8_t ColumnSlideOf(const Player& p, const Channel& c, uint8_t x) {
  return p.rules.columnSlidesShareOneMemory ? c.columnSlideMemory : x;
}
void ColumnSlideDown(Player& p, Channel& c, uint8_t x) { VolumeSlide(p, c, ColumnSlideOf(p, c, x)); }
void ColumnSlideUp(Player& p, Channel& c, uint8_t x) { VolumeSlide(p, c, ColumnSlideOf(p, c, x) * 16); }
void ColumnPanLeft(Player& p, Channel& c, uint8_t x) { PanningSlide(p, c, x); }
void ColumnPanRight(Player& p, Channel& c, uint8_t x) { PanningSlide(p, c, x * 16); }
void ColumnTonePortaStep(Player& p, Channel& c, uint8_t x) { TonePorta(p, c, x); }

constexpr std::array<EffectRoutine, 16> kTickColumnRoutines = {
    Nothing,       Nothing,         Nothing,       Nothing,
    Nothing,       ColumnSlideDown, ColumnSlideUp, Nothing,
    Nothing,       Nothing,         ColumnVibrato, Nothing,
    ColumnPanLeft, ColumnPanRight,  TonePorta,     ColumnTonePortaStep,
};

}  // namespace

bool VibratoRisesFirst(const Player& player) {
  return player.rules.vibratoRisesFirstOnEveryTick && player.song.oldEffects == 0;
}

void RunTickEffect(Player& player, Channel& channel, uint8_t effectNumber, uint8_t parameter) {
  kTickRoutines[effectNumber & 0x7F](player, channel, parameter);
}

void RunTickVolumeCommand(Player& player, Channel& channel) {
  const uint8_t command = channel.rowVolume;
  if (command < 0x41 || (command > 0xEF && !IsColumnPortaStep(player.song, command))) return;
  kTickColumnRoutines[command >> 4](player, channel, static_cast<uint8_t>(command & 0x0F));
}

}  // namespace zorvan::player
