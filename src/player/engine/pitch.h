#pragma once

#include <cstdint>

#include "player/engine/engine_state.h"

namespace zorvan::player {

// What the pitch computation needs from the song and the card.
struct PitchMode {
  bool linear = false;     // the song's linear frequency table
  uint32_t minPeriod = 4;  // period limits of the song
  uint32_t maxPeriod = 27392;
  uint32_t frequencyConstant = 332528;  // the card's constant for the song's voice count
  bool exactFrequency = false;          // linear: the frequency from the period's fraction too
  bool nearestSemitone = false;         // linear: glissando and arpeggio round to the nearest semitone
  bool slideToZeroStops = false;        // a slide that takes the period to 0 or below stops the note
};

// Period of a semitone (0..11) and octave (0..10) for a sample of the given scale.
uint32_t NotePeriod(uint32_t periodScale, int semitone, int octave);
// The card's frequency value for a period; a period of 0 counts as 1.
uint16_t CardFrequency(uint32_t frequencyConstant, uint32_t period);
// The card's frequency value at `step` (semitone * 64 + fine, 0..768) of an octave: from the period
// rounded down to whole steps, or with exactFrequency in linear mode from its fraction, rounded.
uint16_t StepFrequency(const PitchMode& mode, uint32_t periodScale, int step, int octave);
// The same as exactFrequency gives it in linear mode, in 1/256 steps of the card's value, unrounded.
uint32_t StepFrequencyFine(const PitchMode& mode, uint32_t periodScale, int step, int octave);

// Pitch of the note that starts now: from noteSemitone/noteOctave and the relative note.
void StartNotePitch(Channel& channel, const PitchMode& mode);
// Re-derives the note fields after the period (or, in linear mode, the pitch) changed.
void PitchFromPeriod(Channel& channel, const PitchMode& mode);
// The last step of every tick's output: slides, vibratos and glissando into period and frequency.
void UpdatePitch(Channel& channel, const PitchMode& mode);

// Semitone and octave after adding a signed number of semitones, octave clamped to 0..9.
struct NotePosition {
  int semitone = 0;
  int octave = 0;
};
NotePosition NormaliseNote(int semitone, int octave);

}  // namespace zorvan::player
