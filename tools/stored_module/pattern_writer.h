#pragma once

// Small tools for writing pattern cells by musical role: notes, drum grids, chords, lines of a
// melody given as one token per sixteenth note.

#include <cstdint>
#include <string_view>
#include <vector>

#include "xm_file.h"

namespace zorvan::song_maker {

// Effect types as the file stores them.
enum EffectType : uint8_t {
  kArpeggio = 0x0,
  kPortaUp = 0x1,
  kPortaDown = 0x2,
  kTonePorta = 0x3,
  kVibrato = 0x4,
  kSetPanning = 0x8,
  kVolumeSlide = 0xA,
  kPatternBreak = 0xD,
  kExtended = 0xE,  // ECx note cut, EDx note delay: the command in the parameter's high nibble
  kRetrigger = 0x1B,
};
inline constexpr uint8_t kNoteCut = 0xC0;    // with kExtended, plus ticks
inline constexpr uint8_t kNoteDelay = 0xD0;  // with kExtended, plus ticks
// Volume-column commands, plus a nibble.
inline constexpr uint8_t kColumnSlideUp = 0x70;
inline constexpr uint8_t kColumnPanning = 0xC0;

inline constexpr unsigned kRowsPerStep = 2;  // a sixteenth note
inline constexpr unsigned kRowsPerBeat = 8;
inline constexpr unsigned kSteps = kRows / kRowsPerStep;

// "A-4", "C#5": the file's note number (C-0 = 1).
uint8_t NoteNumber(std::string_view name);

struct PatternWriter {
  Pattern pattern;

  Cell& At(unsigned row, unsigned channel) { return pattern.rows.at(row).at(channel); }
  // A note with its instrument and a volume of 0..64 (or none, -1).
  void Note(unsigned row, unsigned channel, uint8_t note, uint8_t instrument, int volume = -1);
  // An effect on a cell that has none yet; a second one is a composing mistake and stops.
  void Effect(unsigned row, unsigned channel, uint8_t effect, uint8_t parameter);
  bool HasEffect(unsigned row, unsigned channel) { return At(row, channel).hasEffect; }
  // The same effect on every row of a stretch where the cells have none yet.
  void EffectOver(unsigned fromRow, unsigned toRow, unsigned channel, uint8_t effect, uint8_t parameter);
};

// A chord lasting from its row to the next chord (or the pattern's end).
struct Chord {
  unsigned row;
  const char* bass;  // root, in the bass's octave
  const char* low;   // the two pad voices
  const char* high;
  uint8_t arpeggio;  // offsets above the root: 37h minor, 47h major
};

// A melody: 32 tokens, one per sixteenth note. "A-5" starts a note, "~A-5" glides to it from the
// note sounding, "." holds, "^" releases the key.
struct Line {
  std::string_view tokens;
  uint8_t instrument;
  uint8_t volume;       // 0..64
  uint8_t vibrato = 0;  // 4xy on notes held a beat or longer, from their second eighth
  uint8_t glideSpeed = 0x08;
};

void WriteLine(PatternWriter& writer, unsigned channel, const Line& line);
// The line again `delayRows` later, quieter and placed elsewhere, without its vibrato.
void WriteEcho(PatternWriter& writer, unsigned channel, const Line& line, unsigned delayRows, uint8_t volume,
               uint8_t panning);

// Pad voices on one or two channels (highChannel -1: the low voice only): the first chord starts
// them, later chords glide to their notes.
void WritePad(PatternWriter& writer, const std::vector<Chord>& chords, uint8_t volume, unsigned lowChannel,
              int highChannel = -1);

enum class BassStyle {
  kOffbeat,  // the root on each beat's second and fourth sixteenth, the octave on the off-beat
  kRolling,  // the root on sixteenths two to four of each beat
  kHeld,     // the root held for the chord
};
// The chord sounding at `row`.
const Chord& ChordAt(const std::vector<Chord>& chords, unsigned row);

void WriteBass(PatternWriter& writer, unsigned channel, const std::vector<Chord>& chords, BassStyle style,
               uint8_t volume);

// The bell on sixteenths over each chord, with an arpeggio of the chord on every row.
void WriteBellArpeggio(PatternWriter& writer, unsigned channel, const std::vector<Chord>& chords,
                       uint8_t volume);

// One instrument on rows from `fromRow`, every `everyRows`, before `toRow`, at one volume.
void WriteGrid(PatternWriter& writer, unsigned channel, uint8_t instrument, const char* note, int volume,
               unsigned fromRow, unsigned everyRows, unsigned toRow = kRows);

}  // namespace zorvan::song_maker
