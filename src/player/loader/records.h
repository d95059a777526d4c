#pragma once

// Instrument and sample records as they lie in the instrument store, in emulated conventional
// memory. Every multi-byte field is little-endian and the fields are packed with no padding, in
// the order below. One instrument occupies:
//
//   InstrumentRecord                      31 bytes
//   EnvelopeBlock (kind 1 or 2, samples)  136 bytes
//   wide key map (wideKeys, samples)      96 bytes: one sample number a key
//   SampleRecord x sampleCount            48 bytes each
//
// An instrument reference (Song::instruments[i]) points at its InstrumentRecord. Sample s of an
// instrument is at SampleRecordAddress(memory, instrumentAt, s). An XM or IT instrument without samples
// has no envelope block.
//
// Reading at playback: ReadInstrument / ReadEnvelopeBlock / ReadSample copy a whole record out of
// memory; the k...Offset constants locate single fields for code that wants one value only.

#include <array>
#include <cstdint>

#include "machine/address_space.h"

namespace zorvan::player {

using machine::AddressSpace;
using machine::FarPointer;

inline constexpr uint32_t kEnvelopePoints = 12;

// What an instrument record holds. Both key-map kinds carry an envelope block (when they have
// samples); a note of kind 1 takes its sample's pan, one of kind 2 keeps the channel's.
inline constexpr uint8_t kInstrumentSingleSample = 0;
inline constexpr uint8_t kInstrumentKeyMap = 1;
inline constexpr uint8_t kInstrumentKeyMapKeepsPan = 2;
// Bit 7 of the stored kind: the envelope block is followed by a key map of a byte a key, for
// instruments that play more samples than the block's four bits a key can name (IT's drum kits).
inline constexpr uint8_t kInstrumentWideKeys = 0x80;

// Keys of a key map: XM note numbers 0..95.
inline constexpr unsigned kKeyMapKeys = 96;
// A key of a wide key map that plays no sample names this number, above any instrument's samples.
inline constexpr uint8_t kNoKeySample = 0xFF;

struct InstrumentRecord {
  std::array<char, 29> name{};  // up to 28 characters, zero-terminated (MOD/XM: at most 22)
  uint8_t kind = 0;             // InstrumentKind: 0 one sample (MOD, S3M), 1 XM, 2 IT
  uint8_t sampleCount = 0;      // sample records that follow: 0..1 (MOD, S3M), 0..16 (XM), 0..96 (IT)
  bool wideKeys = false;        // stored as kInstrumentWideKeys in the kind's byte
};

struct EnvelopeBlock {
  std::array<uint8_t, 48> keyMap{};  // note 2k in the low nibble of byte k, 2k+1 in the high one
  uint8_t volEnvFlags = 0;           // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t volEnvPointCount = 0;
  std::array<uint16_t, kEnvelopePoints> volEnvX{};  // ticks
  std::array<uint8_t, kEnvelopePoints> volEnvY{};   // 0..64
  uint8_t volEnvSustain = 0;                        // point index
  uint8_t volEnvLoopStart = 0;
  uint8_t volEnvLoopEnd = 0;
  uint8_t panEnvFlags = 0;
  uint8_t panEnvPointCount = 0;
  std::array<uint16_t, kEnvelopePoints> panEnvX{};
  std::array<uint8_t, kEnvelopePoints> panEnvY{};  // 0..64, 32 = centre
  uint8_t panEnvSustain = 0;
  uint8_t panEnvLoopStart = 0;
  uint8_t panEnvLoopEnd = 0;
  uint8_t autoVibratoType = 0;
  uint8_t autoVibratoSweep = 0;
  uint8_t autoVibratoDepth = 0;
  uint8_t autoVibratoRate = 0;
  uint16_t fadeout = 0;
  // The wide key map, which follows the block in the store when its instrument has wideKeys; the
  // four-bit keyMap is then unused.
  bool wideKeys = false;
  std::array<uint8_t, kKeyMapKeys> wideKeyMap{};

  // Sample number the key map gives for an XM note number 0..95: 0..15, or of a wide key map
  // 0..95 and kNoKeySample.
  uint8_t SampleForNote(uint8_t note) const {
    if (wideKeys) return wideKeyMap[note % kKeyMapKeys];
    const uint8_t pair = keyMap[(note >> 1) % keyMap.size()];
    return (note & 1) ? pair >> 4 : pair & 0x0F;
  }
};

struct SampleRecord {
  std::array<char, 23> name{};  // up to 22 characters, zero-terminated (XM only)
  uint32_t cardStart = 0;       // byte address in card memory, 0..FFFFFh
  uint32_t length = 0;          // bytes that play: loop end when looping, else storedLength
  uint32_t storedLength = 0;    // bytes stored (halved when 16-bit data was reduced to 8 bits)
  uint32_t loopStart = 0;       // bytes from the sample's start
  uint8_t volume = 0;           // 0..64
  uint32_t periodScale = 0;     // 34254848 / C-4 rate; 4096 for 8363 Hz
  uint8_t loopMode = 0;         // bit 0 loop on, bit 1 ping-pong (0 none, 1 forward, 2 ping-pong)
  uint8_t is16Bit = 0;          // 0 8-bit, 1 16-bit, 2 16-bit reduced to its high bytes (8-bit)
  uint8_t panning = 0;          // 0..255, 80h centre
  uint8_t relativeNote = 0;     // signed: high nibble octaves, low nibble semitone 0..11
};

// Sizes in bytes of the three records as stored.
inline constexpr uint32_t kInstrumentRecordBytes = 31;
inline constexpr uint32_t kEnvelopeBlockBytes = 136;
inline constexpr uint32_t kSampleRecordBytes = 48;
inline constexpr uint32_t kWideKeyMapBytes = kKeyMapKeys;

// Field offsets within an InstrumentRecord.
inline constexpr uint32_t kInstrumentKindOffset = 29;
inline constexpr uint32_t kInstrumentSampleCountOffset = 30;

// Field offsets within a SampleRecord.
inline constexpr uint32_t kSampleCardStartOffset = 23;
inline constexpr uint32_t kSampleLengthOffset = 27;
inline constexpr uint32_t kSampleStoredLengthOffset = 31;
inline constexpr uint32_t kSampleLoopStartOffset = 35;
inline constexpr uint32_t kSampleVolumeOffset = 39;
inline constexpr uint32_t kSamplePeriodScaleOffset = 40;
inline constexpr uint32_t kSampleLoopModeOffset = 44;
inline constexpr uint32_t kSampleIs16BitOffset = 45;
inline constexpr uint32_t kSamplePanningOffset = 46;
inline constexpr uint32_t kSampleRelativeNoteOffset = 47;

// Whole-record copies between host structs and emulated memory at a linear address.
InstrumentRecord ReadInstrument(const AddressSpace& memory, uint32_t at);
void WriteInstrument(AddressSpace& memory, uint32_t at, const InstrumentRecord& record);
// The envelope block at `at` = EnvelopeBlockAddress(instrumentAt), with the wide key map behind
// it when its instrument record says so.
EnvelopeBlock ReadEnvelopeBlock(const AddressSpace& memory, uint32_t at);
void WriteEnvelopeBlock(AddressSpace& memory, uint32_t at, const EnvelopeBlock& block);
SampleRecord ReadSample(const AddressSpace& memory, uint32_t at);
void WriteSample(AddressSpace& memory, uint32_t at, const SampleRecord& record);

// True when the record at `instrumentAt` is followed by an envelope block.
bool HasEnvelopeBlock(const AddressSpace& memory, uint32_t instrumentAt);
// Linear address of the envelope block of the instrument at `instrumentAt`.
constexpr uint32_t EnvelopeBlockAddress(uint32_t instrumentAt) {
  return instrumentAt + kInstrumentRecordBytes;
}
// Linear address of sample record `sample` of the instrument at `instrumentAt`.
uint32_t SampleRecordAddress(const AddressSpace& memory, uint32_t instrumentAt, unsigned sample);
// Bytes an instrument takes in the store: its record, envelope block (with its wide key map) and
// sample records.
constexpr uint32_t InstrumentStoreBytes(uint8_t kind, uint8_t sampleCount, bool wideKeys = false) {
  const bool block = kind != kInstrumentSingleSample && sampleCount > 0;
  return kInstrumentRecordBytes + (block ? kEnvelopeBlockBytes + (wideKeys ? kWideKeyMapBytes : 0) : 0) +
         kSampleRecordBytes * sampleCount;
}

// Store references are segment:offset kept normalised (offset below 16); null is 0000:0000.
constexpr FarPointer NormalisedPointer(uint32_t linear) {
  return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0x0F)};
}
constexpr bool IsNull(FarPointer pointer) { return pointer.segment == 0 && pointer.offset == 0; }

}  // namespace zorvan::player
