/*
 * Turns melody lines, chord lists and grids into the cells of one pattern, with NoteNumber
 * translating note names into stored numbers. The Write functions place everything through Note,
 * Effect and EffectOver, so a second note or a second direct effect in a cell ends the program
 * with a message. EffectOver instead skips cells that already have an effect, so whatever is
 * written first wins. Chord lists must be in ascending row order, since a chord's end is read from
 * the next one's row.
 */
#include "pattern_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "instruments.h"

namespace zorvan::song_maker {
namespace {

[[noreturn]] void Stop(const std::string& why) {
  std::fprintf(stderr, "make_stored_module: %s\n", why.c_str());
  std::exit(1);
}

// The views point into the caller's text, which must outlive them. Bars are mere separators, like
// spaces.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '|') {
      ++at;
      continue;
    }
    const size_t end = text.find_first_of(" |", at);
    tokens.push_back(text.substr(at, end - at));
    at = end == std::string_view::npos ? text.size() : end;
  }
  // Callers index the tokens by step without checking, so a line of any other length has to stop
  // here.
  if (tokens.size() != kSteps) Stop("a line needs 32 steps: " + std::string(text));
  return tokens;
}

// Where each chord ends: the next chord's row or the pattern's end.
unsigned ChordEnd(const std::vector<Chord>& chords, size_t k) {
  return k + 1 < chords.size() ? chords[k + 1].row : kRows;
}

}  // namespace

uint8_t NoteNumber(std::string_view name) {
  static constexpr char kLetters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (name.size() != 3 || name[2] < '0' || name[2] > '7') Stop("bad note " + std::string(name));
  // "A-4" matches at semitone 9 and gives 4 * 12 + 9 + 1 = 58. The added 1 keeps 0 free for a cell
  // without a note.
  for (unsigned semitone = 0; semitone < 12; ++semitone)
    if (name.substr(0, 2) == std::string_view(kLetters + 2 * semitone, 2))
      return static_cast<uint8_t>((name[2] - '0') * 12 + semitone + 1);
  Stop("bad note " + std::string(name));
}

void PatternWriter::Note(unsigned row, unsigned channel, uint8_t note, uint8_t instrument, int volume) {
  Cell& cell = At(row, channel);
  if (cell.note != 0) Stop("two notes in one cell at row " + std::to_string(row));
  cell.note = note;
  cell.instrument = instrument;
  // Volumes 0..64 are stored as 0x10..0x50, so 32 becomes 0x30. A negative volume leaves the
  // column as it was.
  if (volume >= 0) cell.volume = static_cast<uint8_t>(0x10 + volume);
}

void PatternWriter::Effect(unsigned row, unsigned channel, uint8_t effect, uint8_t parameter) {
  Cell& cell = At(row, channel);
  // kArpeggio is 0, so the effect number can't show that a cell is taken; the flag does.
  if (cell.hasEffect) Stop("two effects in one cell at row " + std::to_string(row));
  if (parameter == 0 && effect != kPatternBreak) Stop("a zero parameter would take the last one");
  cell.hasEffect = true;
  cell.effect = effect;
  cell.parameter = parameter;
}

void PatternWriter::EffectOver(unsigned fromRow, unsigned toRow, unsigned channel, uint8_t effect,
                               uint8_t parameter) {
  // The end row is exclusive and may lie past the pattern's end.
  for (unsigned row = fromRow; row < toRow && row < kRows; ++row)
    if (!HasEffect(row, channel)) Effect(row, channel, effect, parameter);
}

void WriteLine(PatternWriter& writer, unsigned channel, const Line& line) {
  const std::vector<std::string_view> tokens = Tokens(line.tokens);
  for (unsigned step = 0; step < kSteps; ++step) {
    const std::string_view token = tokens[step];
    const unsigned row = step * kRowsPerStep;
    if (token == ".") continue;
    if (token == "^") {
      writer.Note(row, channel, kKeyOff, 0);
      continue;
    }
    // Counts the note's own step and the dots after it: "E-5 . . . . . D-5" from step 0 gives held
    // 6 and endRow 12, the row of D-5.
    unsigned held = 1;
    while (step + held < kSteps && tokens[step + held] == ".") ++held;
    const unsigned endRow = (step + held) * kRowsPerStep;
    if (token[0] == '~') {
      // Without an instrument or volume the sounding note carries on instead of being struck
      // again.
      writer.Note(row, channel, NoteNumber(token.substr(1)), 0);
      // Must come before the vibrato, which fills the rows left over: a glide held four steps from
      // row 16 gets portamento on rows 16 to 21 and vibrato on 22 and 23.
      writer.EffectOver(row, std::min(endRow, row + 6), channel, kTonePorta, line.glideSpeed);
    } else {
      writer.Note(row, channel, NoteNumber(token), line.instrument, line.volume);
    }
    if (line.vibrato != 0 && held >= 4) writer.EffectOver(row + 4, endRow, channel, kVibrato, line.vibrato);
  }
}

void WriteEcho(PatternWriter& writer, unsigned channel, const Line& line, unsigned delayRows, uint8_t volume,
               uint8_t panning) {
  const std::vector<std::string_view> tokens = Tokens(line.tokens);
  for (unsigned step = 0; step < kSteps; ++step) {
    const std::string_view token = tokens[step];
    const unsigned row = step * kRowsPerStep + delayRows;
    // With a delay of 6 rows, tokens from step 29 on would land at row 64 or later and are
    // dropped.
    if (token == "." || row >= kRows) continue;
    if (token == "^") {
      writer.Note(row, channel, kKeyOff, 0);
      continue;
    }
    // The cell's one effect slot goes to the panning, so a glide is struck here as an ordinary
    // note.
    writer.Note(row, channel, NoteNumber(token[0] == '~' ? token.substr(1) : token), line.instrument, volume);
    writer.Effect(row, channel, kSetPanning, panning);
  }
}

void WritePad(PatternWriter& writer, const std::vector<Chord>& chords, uint8_t volume, unsigned lowChannel,
              int highChannel) {
  for (size_t k = 0; k < chords.size(); ++k) {
    const Chord& chord = chords[k];
    std::vector<std::pair<unsigned, const char*>> voices = {{lowChannel, chord.low}};
    if (highChannel >= 0) voices.emplace_back(static_cast<unsigned>(highChannel), chord.high);
    for (const auto& [channel, note] : voices) {
      if (k == 0) {
        writer.Note(chord.row, channel, NoteNumber(note), kPad, volume);
        // 0x80 is the centre: a lone voice sits slightly left, a pair spreads to both sides.
        const uint8_t panning = channel != lowChannel ? 0xB0 : highChannel < 0 ? 0x70 : 0x50;
        writer.Effect(chord.row, channel, kSetPanning, panning);
      } else {
        // Later chords give only a new pitch to glide toward; instrument, volume and panning carry
        // on from the first.
        writer.Note(chord.row, channel, NoteNumber(note), 0);
        writer.EffectOver(chord.row, chord.row + 4, channel, kTonePorta, 0x04);
      }
    }
  }
}

const Chord& ChordAt(const std::vector<Chord>& chords, unsigned row) {
  // The list must not be empty. A row before the first chord gets that first chord.
  const Chord* sounding = &chords.front();
  for (const Chord& chord : chords)
    if (chord.row <= row) sounding = &chord;
  return *sounding;
}

void WriteBass(PatternWriter& writer, unsigned channel, const std::vector<Chord>& chords, BassStyle style,
               uint8_t volume) {
  for (size_t k = 0; k < chords.size(); ++k) {
    const uint8_t root = NoteNumber(chords[k].bass);
    const unsigned end = ChordEnd(chords, k);
    if (style == BassStyle::kHeld) {
      writer.Note(chords[k].row, channel, root, kBass, volume);
      continue;
    }
    // Both moving styles write up to beat + 6, so chords should last whole beats, or the final
    // notes would run into the next chord.
    for (unsigned beat = chords[k].row; beat < end; beat += kRowsPerBeat) {
      if (style == BassStyle::kOffbeat) {
        writer.Note(beat + 2, channel, root, kBass, volume * 3 / 4);
        writer.Note(beat + 4, channel, static_cast<uint8_t>(root + 12), kBass, volume);
        writer.Note(beat + 6, channel, root, kBass, volume * 3 / 4);
      } else {
        for (unsigned sixteenth = 1; sixteenth < 4; ++sixteenth)
          writer.Note(beat + sixteenth * kRowsPerStep, channel, root, kBass,
                      sixteenth == 2 ? volume : volume * 3 / 4);
      }
    }
  }
}

void WriteBellArpeggio(PatternWriter& writer, unsigned channel, const std::vector<Chord>& chords,
                       uint8_t volume) {
  for (size_t k = 0; k < chords.size(); ++k) {
    // Four octaves above the bass: A-1 is 22, so the bell's root is 70, A-5.
    const uint8_t root = static_cast<uint8_t>(NoteNumber(chords[k].bass) + 48);
    for (unsigned row = chords[k].row; row < ChordEnd(chords, k); ++row) {
      if (row % kRowsPerStep == 0) {
        // Rows count from the pattern's start, not the chord's. Accents fall on 4, 12, 20 and so
        // on, and every second one (12, 28, 44, 60) also jumps an octave.
        const bool accent = row % kRowsPerBeat == 4;
        writer.Note(row, channel, static_cast<uint8_t>(root + (row % 16 == 12 ? 12 : 0)), kBell,
                    accent ? volume : volume * 2 / 3);
      }
      // An arpeggio acts only on its own row, so the rows between notes need it too.
      writer.Effect(row, channel, kArpeggio, chords[k].arpeggio);
    }
  }
}

void WriteGrid(PatternWriter& writer, unsigned channel, uint8_t instrument, const char* note, int volume,
               unsigned fromRow, unsigned everyRows, unsigned toRow) {
  // From 12, every 32, before 13 writes row 12 alone. A spacing of 0 would hit the same cell twice
  // and stop.
  for (unsigned row = fromRow; row < toRow; row += everyRows)
    writer.Note(row, channel, NoteNumber(note), instrument, volume);
}

}  // namespace zorvan::song_maker
