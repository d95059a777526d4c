#pragma once

// The song model: the one form every loader builds and the engine and driver read.
//
// For the engine: song-wide values are plain fields of Song. Patterns are packed rows in the
// pattern store (see AppendPackedRow in row_packer.h for the format and the row walker that finds
// row r of a pattern and decodes it into rowBuffer). Instruments are records in the instrument
// store: Song::instruments[i] is a normalised far pointer to instrument i; read it with
// ReadInstrument(memory, instruments[i].Linear()), its envelope block (only when
// HasEnvelopeBlock) with ReadEnvelopeBlock(memory, EnvelopeBlockAddress(at)) and sample s with
// ReadSample(memory, SampleRecordAddress(memory, at, s)) — all in records.h.

#include <array>
#include <cstdint>
#include <string>

#include "machine/address_space.h"
#include "player/loader/finetune_rate_table.h"
#include "player/loader/player_error.h"
#include "player/loader/records.h"

namespace zorvan::player {

// Limits of the model.
inline constexpr unsigned kMaxChannels = 32;
inline constexpr unsigned kMaxPatterns = 256;
inline constexpr unsigned kMaxRowsPerPattern = 256;
inline constexpr unsigned kMaxOrders = 256;
inline constexpr unsigned kMaxInstruments = 128;
// A sample a key at most: an IT instrument's key map may give each of its 96 keys a sample of its
// own (an XM instrument has at most 16).
inline constexpr unsigned kMaxSamplesPerInstrument = kKeyMapKeys;
inline constexpr uint32_t kCardMemoryBytes = 0x100000;
inline constexpr uint32_t kCardBankBytes = 0x40000;
inline constexpr unsigned kCardBanks = 4;

// The 64 KB scratch buffer for file data sits at this fixed paragraph; both stores end below it.
inline constexpr uint16_t kScratchSegment = 0x9000;
inline constexpr uint32_t kScratchLinear = uint32_t{kScratchSegment} << 4;
inline constexpr uint32_t kScratchBytes = 0x10000;

enum class ModuleFormat : uint8_t {
  kNone = 0,
  kMod = 1,
  kS3m = 2,
  kXm = 3,
  kIt = 4,
  kStm = 5,
  kMtm = 6,
  k669 = 7,
  kPtm = 8,
  kUlt = 9,
  kOkt = 10,
  kFar = 11,
};

// Note bytes: octave in the high nibble, semitone 0..11 in the low nibble; 40h is C-4.
inline constexpr uint8_t kNoteC4 = 0x40;
inline constexpr uint8_t kKeyOff = 0xFE;
inline constexpr uint8_t kNoteFade = 0xFC;  // IT's ~~~: the key is released and the note fades out
inline constexpr uint8_t kNoteCut = 0xFD;   // IT's ^^^: the note stops at once
inline constexpr uint8_t kNoNote = 0xFF;
inline constexpr uint8_t kNoInstrument = 0xFF;
inline constexpr uint8_t kNoVolume = 0xFF;         // volume column: 00h..40h set, 50h..EFh XM commands,
                                                   // F0h..F9h (columnPortaSteps) IT's tone portamento
inline constexpr uint8_t kColumnPortaStep = 0xF0;  // + step 0..9
// The tone portamento speeds of IT's volume column steps (0 takes the last speed).
inline constexpr std::array<uint8_t, 10> kColumnPortaSpeed = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};

// Effect codes of the model; every other code does nothing, None means no effect.
namespace effect {
enum Code : uint8_t {
  Arpeggio = 0x00,
  PortaUp = 0x01,
  PortaDown = 0x02,
  TonePorta = 0x03,
  Vibrato = 0x04,
  TonePortaVolumeSlide = 0x05,
  VibratoVolumeSlide = 0x06,
  Tremolo = 0x07,
  SetPanning = 0x08,
  SampleOffset = 0x09,
  VolumeSlide = 0x0A,
  PositionJump = 0x0B,
  SetVolume = 0x0C,
  PatternBreak = 0x0D,
  SetTempo = 0x0E,
  SetSpeed = 0x0F,
  Filter = 0x10,
  FinePortaUp = 0x11,
  FinePortaDown = 0x12,
  Glissando = 0x13,
  VibratoWaveform = 0x14,
  SetFinetune = 0x15,
  PatternLoop = 0x16,
  TremoloWaveform = 0x17,
  PanningSlide = 0x18,
  Retrigger = 0x19,
  FineVolumeUp = 0x1A,
  FineVolumeDown = 0x1B,
  NoteCut = 0x1C,
  NoteDelay = 0x1D,
  PatternDelay = 0x1E,
  InvertLoop = 0x1F,
  Tremor = 0x20,
  ExtraFinePortaUp = 0x21,
  ExtraFinePortaDown = 0x22,
  SetGlobalVolume = 0x23,
  FineVibrato = 0x24,
  GlobalVolumeSlide = 0x25,
  SetEnvelopePosition = 0x26,
  KeyOff = 0x27,                 // parameter: the tick; the intro's engine reads it as a key-off note at once
  SetChannelVolume = 0x28,       // IT: volume 0..64
  ChannelVolumeSlide = 0x29,     // IT: x0 up, 0y down by tick; xF up, Fy down once
  NoteActions = 0x2A,            // IT: x 0..2 past notes cut, off, fade; 3..6 this note's new-note
                                 // action; 7..10 volume envelope held, on, panning envelope held, on
  TempoSlide = 0x2B,             // IT: 0x down, 1x up by x on every tick after the first
  TickDelay = 0x2C,              // IT: x more ticks in this row
  MultiRetrigger = 0x2D,         // XM's Rxy: the intro's engine plays it as Retrigger
  ChannelPanningSlide = 0x2E,    // IT: 0y right, x0 left by 4 pan steps a unit on every tick after the
                                 // first; Fy right, xF left once
  Panbrello = 0x2F,              // IT: speed x (0 keeps the last), depth y (0 keeps the last)
  PanbrelloWaveform = 0x30,      // IT: 0 sine, 1 ramp down, 2 square, 3 random
  Surround = 0x31,               // IT: 1 on (the card plays the channel in the centre), 0 off
  HighOffset = 0x32,             // IT: x * 65536 sample points added to the next sample offsets
  FineGlobalVolumeSlide = 0x33,  // IT: x0 up by x, 0y down by y, once at the row start
  None = 0x7F,
};
}  // namespace effect

// One channel of one row, unpacked.
struct RowCell {
  uint8_t note = kNoNote;
  uint8_t instrument = kNoInstrument;  // counted from 0
  uint8_t effect = effect::None;
  uint8_t parameter = 0;
  uint8_t volume = kNoVolume;

  bool IsEmpty() const {
    return note == kNoNote && instrument == kNoInstrument && effect == effect::None && parameter == 0 &&
           volume == kNoVolume;
  }
  friend bool operator==(const RowCell&, const RowCell&) = default;
};

// Pan codes of defaultChannelPanning.
inline constexpr uint8_t kPanLeft = 0;
inline constexpr uint8_t kPanCentre = 1;
inline constexpr uint8_t kPanRight = 2;
inline constexpr uint8_t kPanExplicit = 0x20;  // + position 0..15

// periodScale of a sample whose C-4 rate is `rateHz` (0 counts as 1).
constexpr uint32_t PeriodScaleFromRate(uint32_t rateHz) { return 34254848u / (rateHz == 0 ? 1u : rateHz); }
static_assert(PeriodScaleFromRate(8363) == 4096);

// A sample's sustain loop (IT), played while the key is down in place of the sample's own loop,
// which the sample record describes; in frames of the sample as the file holds it. endFrame 0:
// none.
struct SustainLoop {
  uint32_t startFrame = 0;
  uint32_t endFrame = 0;
  uint8_t loopMode = 0;  // 1 forward, 2 ping-pong
};

// An instrument's pitch envelope (IT): values 0..64, 32 the note's own pitch, a step a half
// semitone.
struct PitchEnvelope {
  uint8_t flags = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t pointCount = 0;
  uint8_t loopStart = 0, loopEnd = 0, sustain = 0, sustainEnd = 0;  // point indices
  std::array<uint16_t, kEnvelopePoints> x{};                        // ticks
  std::array<uint8_t, kEnvelopePoints> y{};
};

struct Song {
  ModuleFormat format = ModuleFormat::kNone;
  std::array<char, 24> variant{};  // which kind of its format: a MOD's tag, a tracker version
  std::array<char, 29> title{};    // zero-padded
  uint16_t fileChannelCount = 0;   // channels per row as the file declares them
  uint16_t channelCount = 0;       // highest channel with data in any stored row, plus one
  uint16_t songLength = 0;         // entries of orders
  std::array<uint8_t, kMaxOrders> orders{};
  uint16_t restartOrder = 0;
  uint16_t patternCount = 0;                           // highest pattern named in orders, plus one
  uint16_t storedPatternCount = 0;                     // patterns the file stores
  std::array<uint8_t, kMaxPatterns> patternLastRow{};  // rows - 1
  std::array<FarPointer, kMaxPatterns> patterns{};     // first packed row; null = all empty
  uint16_t instrumentCount = 0;
  std::array<FarPointer, kMaxInstruments> instruments{};  // InstrumentRecord in the store
  uint8_t linearFrequencies = 0;                          // 1 = linear frequency table
  uint8_t initialGlobalVolume = 0;                        // 0..64 (wideGlobalVolume: 0..128)
  uint8_t initialSpeed = 0;                               // ticks per row
  uint8_t initialTempo = 0;                               // BPM
  uint8_t panningEnabled = 0;                             // 1 = the engine sends pan changes to the voices
  uint8_t fastVolumeSlides = 0;                           // 1 = volume slides also act on a row's first tick
  uint8_t portaKeepsSample = 0;    // 1 = instrument under tone portamento keeps the sample
  uint8_t tempoMode = 0;           // 1 = S3M tick-rate formula, 0 = MOD/XM
  uint8_t offsetPastEndStops = 0;  // 1 = a sample offset beyond the end stops the note
  uint32_t maxPeriod = 0;          // quarter Amiga periods
  uint32_t minPeriod = 0;
  std::array<uint8_t, kMaxChannels> defaultChannelPanning{};  // pan codes
  // IT's volume rules (both 0 for the other formats, which never read the tables below):
  // 1 = every note's level is also scaled by its channel's volume and its sample's global volume.
  uint8_t channelVolumes = 0;
  // 1 = a key-off of a key-map instrument without volume envelope starts its fade-out instead of
  // cutting the note.
  uint8_t keyOffFades = 0;
  std::array<uint8_t, kMaxChannels> defaultChannelVolume{};  // 0..64
  // IT's compatible Gxx: 1 = a tone portamento shares its memory with Exx and Fxx, keeps the
  // playing sample and presses a released key again; 0 for the other formats.
  uint8_t compatibleGxx = 0;
  // IT's old effects: 1 = a lone instrument number starts the envelopes again; 0 for the others.
  uint8_t oldEffects = 0;
  // 1 = the global volume counts 0..128 (IT) instead of 0..64.
  uint8_t wideGlobalVolume = 0;
  // 1 = volume column bytes F0h..F9h are a tone portamento by IT's speed steps (kColumnPortaSpeed);
  // 0 = they do nothing (the other formats' loaders may leave such bytes).
  uint8_t columnPortaSteps = 0;
  // Card voices the song plays on, its channels' and their background notes'; 0 = one a channel.
  uint8_t voiceCount = 0;
  // Per instrument, what its playing note does when the channel starts another: 0 cut, 1 go on,
  // 2 key off, 3 fade out (every note but a cut goes on as a background note on a voice of its
  // own while voices are free).
  std::array<uint8_t, kMaxInstruments> newNoteAction{};
  // Per instrument, which background notes of a channel a new note of it stops: 0 none, 1 those
  // of its note, 2 of its sample, 3 all of the instrument's; and how: 0 cut, 1 key off, 2 fade.
  std::array<uint8_t, kMaxInstruments> duplicateCheck{};
  std::array<uint8_t, kMaxInstruments> duplicateAction{};
  // Per instrument, bit k of the 96 keys: the instrument leaves key k empty (IT's sample 0); all 0
  // for the other formats.
  std::array<std::array<uint8_t, 12>, kMaxInstruments> emptyKeys{};
  // The song's message as the file gives it (IT), lines ended by CR; empty for the other formats.
  std::string message;
  // Per instrument and sample slot: the sample's global volume (with the instrument's), 0..64.
  std::array<std::array<uint8_t, kMaxSamplesPerInstrument>, kMaxInstruments> sampleGlobalVolume{};
  // Per instrument, IT's envelope extras (0 for the other formats): bit 0 (volume) and bit 1
  // (panning) and bit 2 (pitch) of `envelopeCarry` = a new note goes on from the playing note's
  // envelope position;
  // `envelopeSustainEnd` = the last point of each one's sustain loop, whose first point is the
  // envelope's sustain point (the same point: a hold).
  std::array<uint8_t, kMaxInstruments> envelopeCarry{};
  std::array<std::array<uint8_t, 2>, kMaxInstruments> envelopeSustainEnd{};
  // Per instrument, its pitch envelope (off for the other formats).
  std::array<PitchEnvelope, kMaxInstruments> pitchEnvelopes{};
  // Per instrument and sample slot, the sample's sustain loop (none for the other formats).
  std::array<std::array<SustainLoop, kMaxSamplesPerInstrument>, kMaxInstruments> sustainLoops{};
  // Per instrument and sample slot: the file's number of the sample it plays, 1..255 (IT, whose
  // slots are pairs of a sample and a transposition, so that slots share samples); 0 for the others.
  std::array<std::array<uint8_t, kMaxSamplesPerInstrument>, kMaxInstruments> sampleNumbers{};

  std::array<uint32_t, kCardBanks> BankUsage{};  // bytes used in each 256 KB card bank
  uint32_t instrumentBytes = 0;                  // bytes written to the instrument store
  uint32_t patternBytes = 0;                     // bytes written to the pattern store

  // One row unpacked: filled by a loader before AppendPackedRow, by the engine when it decodes a
  // row. Every cell is empty between rows.
  std::array<RowCell, kMaxChannels> rowBuffer{};
};

// Card voices a song plays on: one a channel unless the song asks for more.
inline uint16_t CardVoicesOf(const Song& song) {
  return song.voiceCount != 0 ? song.voiceCount : song.channelCount;
}

// The loader's own state between its services.
struct LoaderState {
  static constexpr unsigned kHeaderBytes = 1084;

  uint16_t fileHandle = 0;  // DOS handle of the open module file
  bool fileOpen = false;
  uint32_t moduleStart = 0;  // byte offset of the module within its file
  uint32_t position = 0;     // file pointer relative to the module's start
  PlayerError result = PlayerError::kOk;
  uint16_t patternStore = 0;                   // first paragraph, 0 = none held
  uint16_t instrumentStore = 0;                // first paragraph, 0 = none held
  uint32_t patternWrite = 0;                   // linear write position in the pattern store
  uint32_t patternLimit = 0;                   // linear address the pattern store may not reach
  uint32_t instrumentWrite = 0;                // linear write position in the instrument store
  uint32_t instrumentLimit = 0;                // linear address the instrument store may not reach
  std::array<uint8_t, kHeaderBytes> header{};  // the module's first bytes
};

}  // namespace zorvan::player
