#pragma once

// What the loader front and the three format loaders share.

#include <cstdint>
#include <span>
#include <string_view>

#include "player/loader/byte_reader.h"
#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

// The format recognisers: each looks at the module's first `headerBytes` bytes (at most 1084).
bool IsTaggedMod(const ByteReader& header, uint16_t headerBytes);
bool IsSoundtrackerMod(const ByteReader& header, uint16_t headerBytes);
bool IsStm(const ByteReader& header, uint16_t headerBytes);
bool IsMtm(const ByteReader& header, uint16_t headerBytes);
bool Is669(const ByteReader& header, uint16_t headerBytes);
bool IsPtm(const ByteReader& header, uint16_t headerBytes);
bool IsUlt(const ByteReader& header, uint16_t headerBytes);
bool IsOkt(const ByteReader& header, uint16_t headerBytes);
bool IsFar(const ByteReader& header, uint16_t headerBytes);

// The format loaders. Each fills the song model, uploads the samples and leaves its outcome in
// the load's result; the front has opened the file and read up to 1084 bytes into the header
// buffer (a MOD's whole header; `headerBytes` of an XM's).
void LoadMod(Player& player, uint16_t headerBytes);
void LoadS3m(Player& player);
void LoadXm(Player& player, uint16_t headerBytes);
void LoadIt(Player& player, uint16_t headerBytes);
void LoadStm(Player& player, uint16_t headerBytes);
void LoadMtm(Player& player, uint16_t headerBytes);
void Load669(Player& player, uint16_t headerBytes);
void LoadPtm(Player& player, uint16_t headerBytes);
void LoadUlt(Player& player, uint16_t headerBytes);
void LoadOkt(Player& player, uint16_t headerBytes);
void LoadFar(Player& player, uint16_t headerBytes);
// Reads a block that starts with its own 32-bit size into the scratch buffer (as much as it
// holds; the rest is passed over in the file) and returns the size.
uint32_t ReadSizedBlock(Player& player);
// The XM loader's second half: instruments, their samples and the sample data.
void LoadXmInstruments(Player& player);

// True once the load's result ends it (anything but 0 and the read-failure mark).
bool LoadEnded(const Player& player);
// Refuses a file beyond the model's limits, unless a read came up short before: the limits were
// then checked on bytes that never arrived, and the load stays marked as corrupted.
void RefuseBeyondLimits(Player& player);

// Values every loader sets the same way.
void SetLrrlPanning(Song& song);
// The rules of the Amiga trackers' formats and those made after them: Amiga periods within the
// trackers' range, panning on, volume slides from the second tick, no linear frequencies, a
// portamento that takes the new sample, the MOD/XM tick rate.
void SetAmigaPeriodRules(Song& song);
void SetTitle(Song& song, const ByteReader& header, size_t at, size_t count);
// Names the kind of its format the file is, cut to what the field holds.
void SetVariant(Song& song, std::string_view text);
void ClearCardUsage(Song& song);
// A transposition in semitones as the model's relative note: octave (high nibble, signed) and
// semitone (low nibble).
uint8_t RelativeNote(int8_t semitones);

// Pattern store: begins it (write position at its start, patternBytes 0, row buffer empty);
// false when no memory is free.
bool BeginPatternStore(Player& player);
// Records the write position as pattern p's start; false (result 3) when the store is full.
bool StartPattern(Player& player, unsigned pattern);
// Packs the row buffer unless the row would run into the scratch buffer (result 3, false).
bool AppendRow(Player& player);
void FinishPatternStore(Player& player);

// Instrument store: begins it; false when no memory is free.
bool BeginInstrumentStore(Player& player);
// Writes instrument i's record (and envelope block when given) at the write position and returns
// the address of its first sample record, or 0 when the records would not fit (result 3).
uint32_t PlaceInstrument(Player& player, unsigned index, const InstrumentRecord& record,
                         const EnvelopeBlock* envelope);
// Advances the write position past an instrument with its sample records.
void FinishInstrument(Player& player, uint32_t bytes);
// Places and closes instrument i of the formats with one sample an instrument: `sample` is written
// where record.sampleCount is 1. False when the records would not fit (result 3).
bool PlaceOneSampleInstrument(Player& player, unsigned index, const InstrumentRecord& record,
                              const SampleRecord& sample);

// A centre-panned sample of `storedLength` points at `volume`, its middle C at `rateHz`.
SampleRecord PlainSample(uint32_t storedLength, uint8_t volume, uint32_t rateHz);
// Loops the sample from loopStart to loopEnd (mode 1 forward, 2 ping-pong) where `looped`; else
// it plays once through its stored length.
void SetLoop(SampleRecord& sample, bool looped, uint8_t mode, uint32_t loopStart, uint32_t loopEnd);

// How a format stores its 8-bit sample points.
enum class SampleCoding : uint8_t { kSigned, kUnsigned, kSignedDeltas };

// Reads sample 0 of `instrument` (`fileBytes` from the file position, placed on the card already)
// and uploads the bytes that play, at the rate the card fit gives it. Once the file has ended
// nothing more is read: what of the sample plays is silence, the rest counts as missing.
void LoadSamplePoints(Player& player, unsigned instrument, const SampleRecord& sample, uint32_t fileBytes,
                      SampleCoding coding);

// After both stores are complete: places each instrument's sample on the card in turn and reads
// its data from the file position on, the samples lying one after another in `fileBytes[i]` bytes
// each (passed over for an instrument left without a sample).
void LoadSamplesInFileOrder(Player& player, std::span<const uint32_t> fileBytes, SampleCoding coding);
// The same for samples whose data lie where their headers say: instrument i's at `dataAt[i]`,
// its stored length long.
void LoadSamplesAt(Player& player, std::span<const uint32_t> dataAt, SampleCoding coding);

}  // namespace zorvan::player
