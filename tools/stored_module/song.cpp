#include "song.h"

#include <initializer_list>

#include "instruments.h"
#include "pattern_writer.h"

namespace zorvan::song_maker {
namespace {

// What each channel plays throughout.
enum Channel : unsigned {
  kKickChannel = 0,   // kick, toms
  kSnareChannel = 1,  // snare, clap, crash
  kHatChannel = 2,    // hats
  kBassChannel = 3,
  kPadChannel = 4,     // the pad's low voice
  kColourChannel = 5,  // the pad's high voice, bell arpeggios or stabs
  kLeadChannel = 6,    // lead, glass, stabs
  kEchoChannel = 7,    // the lead again, later and quieter; the riser
};

constexpr unsigned kEchoRows = 6;  // a dotted eighth
constexpr uint8_t kEchoPanning = 0x48;

// The mix: each part's volume (0..64) where it plays in full; sections lean on these.
constexpr int kKickLevel = 40;
constexpr int kSnareLevel = 34;
constexpr int kClapLevel = 30;
constexpr int kCrashLevel = 28;
constexpr int kHatLevel = 15;
constexpr int kBassLevel = 32;
constexpr int kPadLevel = 18;
constexpr int kColourLevel = 17;  // bell arpeggios and stabs
constexpr int kLeadLevel = 32;
constexpr int kEchoLevel = 11;
constexpr int kRiserLevel = 32;

// --- drums ----------------------------------------------------------------------------------

void FourOnTheFloor(PatternWriter& w, int volume, unsigned toRow = kRows) {
  WriteGrid(w, kKickChannel, kKick, "C-4", volume, 0, kRowsPerBeat, toRow);
}

void Backbeat(PatternWriter& w, uint8_t instrument, int volume) {
  WriteGrid(w, kSnareChannel, instrument, "C-4", volume, kRowsPerBeat, 2 * kRowsPerBeat);
}

void Crash(PatternWriter& w) { w.Note(0, kSnareChannel, NoteNumber("C-4"), kCrash, kCrashLevel); }

// Sixteenth hats, the off-beat eighth accented; `open` puts an open hat there and lets it ring
// to the next beat, `swing` pulls the in-between sixteenths a tick late.
void Hats(PatternWriter& w, int volume, bool open, bool swing, unsigned fromRow = 0, unsigned toRow = kRows) {
  for (unsigned row = fromRow; row < toRow; row += kRowsPerStep) {
    const unsigned inBeat = row % kRowsPerBeat;
    if (open && inBeat == 6) continue;
    const bool offbeat = inBeat == 4;
    w.Note(row, kHatChannel, NoteNumber("C-4"), open && offbeat ? kOpenHat : kClosedHat,
           offbeat       ? volume + 6
           : inBeat == 0 ? volume
                         : volume - 5);
    if (swing && (inBeat == 2 || inBeat == 6)) w.Effect(row, kHatChannel, kExtended, kNoteDelay | 1);
  }
}

// Four toms falling across the last beat, each placed further right by the volume column.
void TomFill(PatternWriter& w, unsigned fromRow) {
  const char* notes[] = {"E-4", "C-4", "A-3", "F-3"};
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned row = fromRow + k * kRowsPerStep;
    w.Note(row, kKickChannel, NoteNumber(notes[k]), kTom);
    w.At(row, kKickChannel).volume = static_cast<uint8_t>(kColumnPanning | (4 + 3 * k));
  }
}

// A stab on each of `rows`, pitched on the chord sounding there; `cutRows` are chopped short.
void Stabs(PatternWriter& w, unsigned channel, const std::vector<Chord>& chords,
           std::initializer_list<unsigned> rows, std::initializer_list<unsigned> cutRows, int volume) {
  for (unsigned row : rows)
    w.Note(row, channel, static_cast<uint8_t>(NoteNumber(ChordAt(chords, row).bass) + 24), kStab, volume);
  for (unsigned row : cutRows) w.Effect(row, channel, kExtended, kNoteCut | 2);
}

// The same stabs `delayRows` later, quieter and placed elsewhere.
void StabEcho(PatternWriter& w, unsigned channel, const std::vector<Chord>& chords,
              std::initializer_list<unsigned> rows, int volume, unsigned delayRows, uint8_t panning) {
  for (unsigned row : rows) {
    if (row + delayRows >= kRows) continue;
    w.Note(row + delayRows, channel, static_cast<uint8_t>(NoteNumber(ChordAt(chords, row).bass) + 24), kStab,
           volume);
    w.Effect(row + delayRows, channel, kSetPanning, panning);
  }
}

// --- the patterns ---------------------------------------------------------------------------

// 0: the introduction. Pads gliding between two chords, a sub bass, the glass motif and its echo.
Pattern Introduction() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "A-1", "C-4", "E-4", 0x37}, {32, "F-1", "C-4", "F-4", 0x47}};
  const Line glass = {"E-5 . . A-5 . . B-5 . C-6 . . . B-5 . G-5 . | A-5 . . . . . . . ^ . . . E-5 . G-5 .",
                      kGlass, kLeadLevel - 10};
  WritePad(w, chords, kPadLevel - 2, kPadChannel, kColourChannel);
  WriteBass(w, kBassChannel, chords, BassStyle::kHeld, kBassLevel - 12);
  WriteLine(w, kLeadChannel, glass);
  WriteEcho(w, kEchoChannel, glass, kEchoRows, kEchoLevel, kEchoPanning);
  return w.pattern;
}

// 1: the theme enters with the drums.
Pattern Theme() {
  PatternWriter w;
  const std::vector<Chord> chords = {
      {0, "A-1", "C-4", "E-4", 0x37}, {32, "F-1", "C-4", "F-4", 0x47}, {48, "G-1", "B-3", "D-4", 0x47}};
  FourOnTheFloor(w, kKickLevel);
  Crash(w);
  Backbeat(w, kClap, kClapLevel);
  Hats(w, kHatLevel, false, false);
  WriteBass(w, kBassChannel, chords, BassStyle::kOffbeat, kBassLevel);
  WritePad(w, chords, kPadLevel, kPadChannel, kColourChannel);
  const Line theme = {"E-5 . . . . . D-5 . C-5 . . . B-4 . C-5 . | A-4 . . . . . . . B-4 . C-5 . D-5 . . .",
                      kPulseLead, kLeadLevel, 0x42};
  WriteLine(w, kLeadChannel, theme);
  WriteEcho(w, kEchoChannel, theme, kEchoRows, kEchoLevel, kEchoPanning);
  return w.pattern;
}

// 2: the build on the dominant: a snare roll that ends in a retrigger, a bass rising by
// portamento, the pads swelling and the riser.
Pattern Build() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "E-1", "D-4", "G#4", 0x47}};
  FourOnTheFloor(w, kKickLevel - 2, 56);
  Hats(w, kHatLevel - 2, false, false, 0, 32);
  Hats(w, kHatLevel, true, false, 32, 56);
  for (unsigned row = 8; row < 32; row += kRowsPerBeat)
    w.Note(row, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel / 2 + row / 2);
  for (unsigned row = 32; row < 48; row += 4)
    w.Note(row, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel - 10 + (row - 32) / 2);
  for (unsigned row = 48; row < 56; row += 2)
    w.Note(row, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel - 4 + (row - 48));
  w.Note(56, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel - 4);
  w.EffectOver(56, kRows, kSnareChannel, kRetrigger, 0x92);
  WriteGrid(w, kBassChannel, kBass, "E-1", kBassLevel, 0, 4, 56);
  w.Note(56, kBassChannel, NoteNumber("E-1"), kBass, kBassLevel + 2);
  w.EffectOver(56, kRows, kBassChannel, kPortaUp, 0x10);
  WritePad(w, chords, kPadLevel - 6, kPadChannel, kColourChannel);
  for (unsigned row = 40; row < 52; ++row)
    for (unsigned channel : {kPadChannel, kColourChannel}) w.At(row, channel).volume = kColumnSlideUp | 1;
  WriteLine(w, kLeadChannel,
            {"B-4 . . . . . . . . . . . . . . . | E-5 . F-5 . G#5 . A-5 . B-5 . C-6 . D-6 . E-6 .",
             kPulseLead, kLeadLevel - 2, 0x42});
  w.Note(30, kEchoChannel, NoteNumber("C-4"), kRiser, kRiserLevel);
  return w.pattern;
}

// 3: the middle section under the debugger: a broken beat, a bouncing bass, bell arpeggios and
// chopped stabs with their echo; no lead.
Pattern Middle() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "D-1", "D-4", "F-4", 0x37}, {32, "E-1", "D-4", "G#4", 0x47}};
  for (unsigned row : {0u, 20u, 32u, 44u, 52u})
    w.Note(row, kKickChannel, NoteNumber("C-4"), kKick, kKickLevel);
  Backbeat(w, kSnare, kSnareLevel);
  for (unsigned row : {30u, 46u, 62u}) w.Note(row, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel / 3);
  for (unsigned row : {14u, 50u}) w.Note(row, kSnareChannel, NoteNumber("C-4"), kRim, kSnareLevel / 2);
  Hats(w, kHatLevel, false, true);
  for (size_t k = 0; k < chords.size(); ++k) {
    const uint8_t root = NoteNumber(chords[k].bass);
    for (unsigned step : {0u, 3u, 4u, 6u, 8u, 11u, 12u, 14u}) {
      const unsigned row = chords[k].row + step * kRowsPerStep;
      w.Note(row, kBassChannel, static_cast<uint8_t>(step % 4 == 3 ? root + 12 : root), kBass,
             step % 4 == 0 ? kBassLevel + 2 : kBassLevel - 6);
    }
  }
  WritePad(w, chords, kPadLevel, kPadChannel);
  WriteBellArpeggio(w, kColourChannel, chords, kColourLevel + 2);
  const auto stabs = {0u, 6u, 12u, 22u, 28u, 32u, 38u, 44u, 54u, 60u};
  Stabs(w, kLeadChannel, chords, stabs, {22, 54}, kColourLevel + 4);
  StabEcho(w, kEchoChannel, chords, stabs, kEchoLevel - 2, kEchoRows, 0x30);
  return w.pattern;
}

// 4: the main groove: the saw lead's riff in eighths over the tonic and the subtonic, off-beat stabs.
Pattern Groove() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "A-1", "C-4", "E-4", 0x37}, {32, "G-1", "B-3", "D-4", 0x47}};
  FourOnTheFloor(w, kKickLevel);
  Backbeat(w, kClap, kClapLevel);
  Hats(w, kHatLevel, true, false);
  WriteBass(w, kBassChannel, chords, BassStyle::kRolling, kBassLevel);
  WritePad(w, chords, kPadLevel, kPadChannel);
  Stabs(w, kColourChannel, chords, {4, 12, 20, 28, 30, 36, 44, 52, 60, 62}, {28, 60}, kColourLevel);
  const Line riff = {
      "A-5 . E-5 . C-5 . E-5 . A-5 . B-5 . C-6 . B-5 . | G-5 . D-5 . B-4 . D-5 . G-5 . A-5 . B-5 . ~D-6 .",
      kSawLead, kLeadLevel - 4};
  WriteLine(w, kLeadChannel, riff);
  WriteEcho(w, kEchoChannel, riff, kEchoRows, kEchoLevel - 1, kEchoPanning);
  return w.pattern;
}

// 5: the breakdown before the hook: no kick, long lead notes, the pads in full, a snare and
// tom run into the hook.
Pattern Breakdown() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "F-1", "C-4", "F-4", 0x47}, {32, "G-1", "B-3", "D-4", 0x47}};
  Hats(w, kHatLevel - 3, true, false, 0, 48);
  for (unsigned row = 48; row < 56; row += 2)
    w.Note(row, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel / 3 + 3 * (row - 48));
  w.Effect(54, kSnareChannel, kExtended, kNoteDelay | 1);
  TomFill(w, 56);
  WriteBass(w, kBassChannel, chords, BassStyle::kHeld, kBassLevel);
  WritePad(w, chords, kPadLevel + 4, kPadChannel, kColourChannel);
  const Line line = {"F-5 . . . . . . . . . . . E-5 . C-5 . | D-5 . . . . . . . . . . . B-4 . D-5 .",
                     kPulseLead, kLeadLevel, 0x42};
  WriteLine(w, kLeadChannel, line);
  WriteEcho(w, kEchoChannel, line, kEchoRows, kEchoLevel, kEchoPanning);
  return w.pattern;
}

// 6: the hook: four chords, the pulse lead's tune in three-three-two, bell arpeggios.
Pattern Hook() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "A-1", "C-4", "E-4", 0x37},
                                     {16, "F-1", "C-4", "F-4", 0x47},
                                     {32, "C-2", "C-4", "E-4", 0x47},
                                     {48, "G-1", "B-3", "D-4", 0x47}};
  FourOnTheFloor(w, kKickLevel);
  Crash(w);
  Backbeat(w, kClap, kClapLevel);
  Hats(w, kHatLevel, true, false);
  WriteBass(w, kBassChannel, chords, BassStyle::kOffbeat, kBassLevel);
  WritePad(w, chords, kPadLevel - 2, kPadChannel);
  WriteBellArpeggio(w, kColourChannel, chords, kColourLevel);
  const Line hook = {
      "E-5 . . ~A-5 . . G-5 . A-5 . . C-6 . . A-5 . | G-5 . . E-5 . . C-5 . D-5 . . G-5 . . B-5 .",
      kPulseLead, kLeadLevel};
  WriteLine(w, kLeadChannel, hook);
  WriteEcho(w, kEchoChannel, hook, kEchoRows, kEchoLevel, kEchoPanning);
  return w.pattern;
}

// 7: the answer to the hook, turning through the dominant back to the tonic; a tom fill.
Pattern Answer() {
  PatternWriter w;
  const std::vector<Chord> chords = {
      {0, "F-1", "C-4", "F-4", 0x47}, {32, "G-1", "B-3", "D-4", 0x47}, {48, "E-1", "B-3", "E-4", 0x47}};
  FourOnTheFloor(w, kKickLevel, 56);
  Crash(w);
  Backbeat(w, kClap, kClapLevel);
  Hats(w, kHatLevel, true, false);
  TomFill(w, 56);
  WriteBass(w, kBassChannel, chords, BassStyle::kOffbeat, kBassLevel);
  WritePad(w, chords, kPadLevel, kPadChannel);
  Stabs(w, kColourChannel, chords, {0, 6, 12, 32, 38, 44, 48, 54, 60}, {54}, kColourLevel + 2);
  const Line answer = {"A-5 . . . . . G-5 . F-5 . . . G-5 . A-5 . | B-5 . . . . . . . G#5 . . . . . . .",
                       kSawLead, kLeadLevel - 4, 0x42};
  WriteLine(w, kLeadChannel, answer);
  WriteEcho(w, kEchoChannel, answer, kEchoRows, kEchoLevel - 1, kEchoPanning);
  return w.pattern;
}

// 8: a lighter stretch: half-time drums, the glass motif again, the pads fading in the second bar.
Pattern Interlude() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "A-1", "C-4", "E-4", 0x37}, {32, "E-1", "B-3", "E-4", 0x37}};
  for (unsigned row : {0u, 20u, 32u, 52u}) w.Note(row, kKickChannel, NoteNumber("C-4"), kKick, kKickLevel);
  for (unsigned row : {16u, 48u}) w.Note(row, kSnareChannel, NoteNumber("C-4"), kSnare, kSnareLevel);
  for (unsigned row : {8u, 28u, 40u, 60u})
    w.Note(row, kSnareChannel, NoteNumber("C-4"), kRim, kSnareLevel / 2);
  Hats(w, kHatLevel - 2, false, true);
  WriteBass(w, kBassChannel, chords, BassStyle::kHeld, kBassLevel);
  WriteGrid(w, kBassChannel, kBass, "A-2", kBassLevel - 8, 12, 32, 13);
  WriteGrid(w, kBassChannel, kBass, "E-2", kBassLevel - 8, 44, 32, 45);
  WritePad(w, chords, kPadLevel + 2, kPadChannel, kColourChannel);
  for (unsigned channel : {kPadChannel, kColourChannel}) w.EffectOver(48, 56, channel, kVolumeSlide, 0x01);
  const Line glass = {"E-5 . . A-5 . . B-5 . C-6 . . . B-5 . G-5 . | B-5 . . . . . . . ^ . . . E-5 . G-5 .",
                      kGlass, kLeadLevel - 6};
  WriteLine(w, kLeadChannel, glass);
  WriteEcho(w, kEchoChannel, glass, kEchoRows, kEchoLevel, kEchoPanning);
  return w.pattern;
}

// 9: the coda: one last chord, the lead falling away by portamento, then a break back to the start.
Pattern Coda() {
  PatternWriter w;
  const std::vector<Chord> chords = {{0, "A-1", "A-3", "E-4", 0x37}};
  w.Note(0, kKickChannel, NoteNumber("C-4"), kKick, kKickLevel);
  Crash(w);
  WriteBass(w, kBassChannel, chords, BassStyle::kHeld, kBassLevel);
  w.Note(24, kBassChannel, kKeyOff, 0);
  WritePad(w, chords, kPadLevel + 4, kPadChannel, kColourChannel);
  for (unsigned channel : {kPadChannel, kColourChannel}) w.Note(16, channel, kKeyOff, 0);
  w.Note(0, kLeadChannel, NoteNumber("A-5"), kPulseLead, kLeadLevel);
  w.EffectOver(4, 32, kLeadChannel, kVibrato, 0x53);
  w.EffectOver(32, 40, kLeadChannel, kPortaDown, 0x06);
  w.Note(40, kLeadChannel, kKeyOff, 0);
  const char* last[] = {"E-5", "A-5", "C-6", "E-6"};
  for (unsigned k = 0; k < 4; ++k)
    w.Note(k * 4, kEchoChannel, NoteNumber(last[k]), kGlass, kLeadLevel - 8 - 4 * static_cast<int>(k));
  w.Note(32, kEchoChannel, kKeyOff, 0);
  w.Effect(47, kKickChannel, kPatternBreak, 0);
  return w.pattern;
}

}  // namespace

Song ComposeSong() {
  Song song;
  song.title = "vultrine";
  song.trackerName = "zorvan generator";
  song.speed = 3;
  song.bpm = 146;
  song.orders = {0, 0, 0, 1, 1, 3, 3, 3, 2, 4, 4, 4, 5, 6, 6, 6, 7, 8, 6, 6, 6, 7,
                 8, 1, 1, 1, 0, 0, 0, 0, 0, 7, 8, 7, 8, 6, 6, 6, 7, 0, 0, 0, 0, 9};
  song.patterns = {Introduction(), Theme(), Build(),  Middle(),    Groove(),
                   Breakdown(),    Hook(),  Answer(), Interlude(), Coda()};
  Noise noise{0x2F6E2B1u};
  song.instruments = MakeInstruments(noise);
  return song;
}

}  // namespace zorvan::song_maker
