#include "player/engine/pitch.h"

#include <algorithm>

#include "player/engine/tables.h"

namespace zorvan::player {
namespace {

constexpr int kLastLinearIndex = (9 * 12 + 11) * 64 + 63;  // B-9, fine 63

uint32_t ClampPeriod(int64_t period, const PitchMode& mode) {
  return static_cast<uint32_t>(std::max<int64_t>(mode.minPeriod, std::min<int64_t>(period, mode.maxPeriod)));
}

// Brings a semitone into 0..11, moving the octave by whole octaves.
void WrapSemitone(int& semitone, int& octave) {
  while (semitone >= 12) {
    semitone -= 12;
    ++octave;
  }
  while (semitone < 0) {
    semitone += 12;
    --octave;
  }
}

}  // namespace

uint32_t NotePeriod(uint32_t periodScale, int semitone, int octave) {
  semitone = std::clamp(semitone, 0, 11);
  octave = std::clamp(octave, 0, 31);
  return ((periodScale * uint32_t{kPitchTable[semitone * 64]}) >> 8) >> octave;
}

uint16_t CardFrequency(uint32_t frequencyConstant, uint32_t period) {
  return static_cast<uint16_t>(frequencyConstant / std::max<uint32_t>(period, 1));
}

uint16_t StepFrequency(const PitchMode& mode, uint32_t periodScale, int step, int octave) {
  step = std::clamp(step, 0, kPitchTableLength - 1);
  octave = std::clamp(octave, 0, 31);
  if (!mode.linear || !mode.exactFrequency) {
    return CardFrequency(mode.frequencyConstant,
                         ((periodScale * uint32_t{kPitchTable[step]}) >> 8) >> octave);
  }
  const uint64_t scaled = uint64_t{periodScale} * kPitchTable[step];  // the period * 2^(8 + octave)
  const uint64_t numerator = uint64_t{mode.frequencyConstant} << (8 + octave);
  const uint64_t frequency = (numerator + scaled / 2) / std::max<uint64_t>(scaled, 1);
  return static_cast<uint16_t>(std::clamp<uint64_t>(frequency, 1, 0xFFFF));
}

uint32_t StepFrequencyFine(const PitchMode& mode, uint32_t periodScale, int step, int octave) {
  step = std::clamp(step, 0, kPitchTableLength - 1);
  octave = std::clamp(octave, 0, 31);
  const uint64_t scaled = uint64_t{periodScale} * kPitchTable[step];
  const uint64_t numerator = uint64_t{mode.frequencyConstant} << (16 + octave);
  return static_cast<uint32_t>(std::clamp<uint64_t>(numerator / std::max<uint64_t>(scaled, 1), 1, 0xFFFFFF));
}

NotePosition NormaliseNote(int semitone, int octave) {
  WrapSemitone(semitone, octave);
  return {semitone, std::clamp(octave, 0, 9)};
}

void StartNotePitch(Channel& channel, const PitchMode& mode) {
  channel.pitchFine = 0;
  int semitone = channel.noteSemitone + channel.relativeSemitone;
  int octave = channel.noteOctave;
  WrapSemitone(semitone, octave);
  channel.pitchSemitone = static_cast<uint8_t>(semitone);
  octave = std::clamp(octave + channel.relativeOctave, 0, 9);
  channel.pitchOctave = static_cast<uint8_t>(octave);
  channel.period = NotePeriod(channel.periodScale, semitone, octave);
  const bool limited = channel.period < mode.minPeriod || channel.period > mode.maxPeriod;
  if (channel.period < mode.minPeriod) {
    channel.period = mode.minPeriod;
    PitchFromPeriod(channel, mode);
  }
  if (channel.period > mode.maxPeriod) {
    channel.period = mode.maxPeriod;
    PitchFromPeriod(channel, mode);
  }
  // The tone portamento's target is in its own mode's unit: a tone portamento without a note
  // then stays on the note (covered by TonePortamentoByTickInBothModes).
  channel.portaTarget = mode.linear
                            ? static_cast<uint32_t>((channel.pitchOctave * 12 + channel.pitchSemitone) * 64)
                            : channel.period;
  channel.frequency = limited ? CardFrequency(mode.frequencyConstant, channel.period)
                              : StepFrequency(mode, channel.periodScale, semitone * 64, octave);
  if (mode.linear && mode.exactFrequency && !limited) {
    channel.frequencyFine = StepFrequencyFine(mode, channel.periodScale, semitone * 64, octave);
  }
}

void PitchFromPeriod(Channel& channel, const PitchMode& mode) {
  if (!mode.linear) {
    uint32_t n = (channel.period * 131072u) / std::max<uint32_t>(channel.periodScale, 1);
    int octave = 9;
    // Below octave 0 the period can only be the song's extreme; it reads as octave 0.
    while (n >= kSemitoneTableLength && octave > 0) {
      --octave;
      n >>= 1;
    }
    n = std::min<uint32_t>(n, kSemitoneTableLength - 1);
    channel.pitchOctave = static_cast<uint8_t>(octave);
    channel.pitchSemitone = kSemitoneTable[n];
  }
  int semitone = channel.pitchSemitone - channel.relativeSemitone;
  int octave = channel.pitchOctave;
  WrapSemitone(semitone, octave);
  channel.noteSemitone = static_cast<uint8_t>(semitone);
  channel.noteOctave = static_cast<uint8_t>(std::clamp(octave - channel.relativeOctave, 0, 9));
}

namespace {

void UpdatePeriodModePitch(Channel& channel, const PitchMode& mode) {
  const uint32_t sounding =
      ClampPeriod(int64_t{channel.period} + channel.periodDelta + channel.autoVibratoDelta, mode);
  const uint16_t frequency = CardFrequency(mode.frequencyConstant, sounding);
  if (channel.vibratoMode != 0) {
    // A vibrato row never moves the base period.
    channel.vibratoFrequency = frequency;
    return;
  }
  channel.frequency = frequency;
  const int64_t slid = int64_t{channel.period} + channel.periodDelta;
  if (mode.slideToZeroStops && slid <= 0 && channel.voiceStopped == 0) channel.voiceAction = 1;
  channel.period = ClampPeriod(slid, mode);
  PitchFromPeriod(channel, mode);
  if (channel.tonePorta == 1 && channel.glissando != 0) {
    channel.frequency = CardFrequency(
        mode.frequencyConstant, NotePeriod(channel.periodScale, channel.pitchSemitone, channel.pitchOctave));
  }
}

struct LinearPitch {
  int fine = 0;
  int semitone = 0;
  int octave = 0;
};

LinearPitch SplitLinear(int64_t index) {
  const int i = static_cast<int>(std::clamp<int64_t>(index, 0, kLastLinearIndex));
  const int q = i / 64;
  return {i % 64, q % 12, q / 12};
}

void UpdateLinearModePitch(Channel& channel, const PitchMode& mode) {
  const int64_t index = std::clamp<int64_t>((channel.pitchOctave * 12 + channel.pitchSemitone) * 64 +
                                                int64_t{channel.pitchFine} - channel.periodDelta,
                                            0, kLastLinearIndex);
  const LinearPitch slid = SplitLinear(index);
  LinearPitch sounding = SplitLinear(index - channel.autoVibratoDelta);
  if (channel.tonePorta != 0 && channel.glissando != 0 && mode.nearestSemitone) {
    sounding = SplitLinear(index - channel.autoVibratoDelta + 31);  // half way rounds down
    sounding.fine = 0;
  }
  if (channel.vibratoMode == 0) {
    channel.pitchFine = static_cast<uint8_t>(slid.fine);
    channel.pitchSemitone = static_cast<uint8_t>(slid.semitone);
    channel.pitchOctave = static_cast<uint8_t>(slid.octave);
  }
  int k = sounding.semitone * 64 + sounding.fine;
  if (channel.tonePorta != 0 && channel.glissando != 0) k = sounding.semitone * 64;
  channel.period = ((channel.periodScale * uint32_t{kPitchTable[k]}) >> 8) >> sounding.octave;
  const uint16_t frequency = StepFrequency(mode, channel.periodScale, k, sounding.octave);
  if (channel.vibratoMode == 0) {
    PitchFromPeriod(channel, mode);
    channel.frequency = frequency;
    if (mode.exactFrequency)
      channel.frequencyFine = StepFrequencyFine(mode, channel.periodScale, k, sounding.octave);
  } else {
    channel.vibratoFrequency = frequency;
  }
}

}  // namespace

void UpdatePitch(Channel& channel, const PitchMode& mode) {
  if (channel.vibratoMode == 0 && channel.periodDelta == 0 && channel.autoVibratoDelta == 0) {
    return;
  }
  if (mode.linear) {
    UpdateLinearModePitch(channel, mode);
  } else {
    UpdatePeriodModePitch(channel, mode);
  }
}

}  // namespace zorvan::player
