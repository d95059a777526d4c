#pragma once

// Writes MOD, S3M and XM files byte by byte from a small description, for loader and effect
// tests. Everything not set keeps the defaults below; cells not listed are empty.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvan::test_support {

using Bytes = std::vector<uint8_t>;

// --- MOD -------------------------------------------------------------------------------------
struct ModSample {
  std::string name;
  uint16_t lengthWords = 0;
  uint8_t finetune = 0;  // low nibble, 8..15 = -8..-1
  uint8_t volume = 64;
  uint16_t loopStartWords = 0;
  uint16_t loopLengthWords = 1;
  Bytes data;  // signed bytes; shorter data is padded with a ramp 0, 1, 2, ...
};

struct ModCell {
  unsigned pattern = 0, row = 0, channel = 0;
  uint16_t period = 0;
  uint8_t instrument = 0;  // 1-based as in the file
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct ModLayout {
  std::string title = "test";
  std::string signature = "M.K.";  // not written with 15 sample headers
  unsigned sampleHeaders = 31;     // 31, or 15 for the tag-less kind
  unsigned channels = 4;           // cells per row as stored
  // 8 channels stored as two 4-channel patterns side by side, the orders naming the halves
  // (0, 2, 4, ...); ModCell::pattern still counts 8-channel patterns.
  bool pairedPatterns = false;
  uint8_t songLength = 1;
  uint8_t restart = 0;
  std::array<uint8_t, 128> orders{};
  std::vector<ModSample> samples;  // up to sampleHeaders; the rest are empty
  std::vector<ModCell> cells;
};

Bytes BuildMod(const ModLayout& layout);

// --- S3M -------------------------------------------------------------------------------------
struct S3mInstrument {
  uint8_t type = 1;  // 1 = sample
  std::string name;
  Bytes data;  // unsigned bytes
  uint16_t loopStart = 0;
  uint16_t loopEnd = 0;
  uint8_t volume = 64;
  uint8_t flags = 0;  // bit 0 loop
  uint16_t c4Rate = 8363;
};

struct S3mCell {
  unsigned pattern = 0, row = 0;
  uint8_t channel = 0;  // file channel
  bool hasNote = false;
  uint8_t note = 0xFF, instrument = 0;
  bool hasVolume = false;
  uint8_t volume = 0;
  bool hasCommand = false;
  uint8_t command = 0, info = 0;  // command letter A = 1
};

struct S3mLayout {
  std::string title = "test";
  Bytes orders = {0, 0xFF};
  std::array<uint8_t, 32> channelSettings = [] {
    std::array<uint8_t, 32> settings{};
    settings.fill(0xFF);
    for (uint8_t k = 0; k < 4; ++k) settings[k] = k;
    return settings;
  }();
  uint16_t flags = 0;
  uint16_t trackerVersion = 0x1320;
  uint8_t globalVolume = 64, speed = 6, tempo = 125;
  uint8_t masterVolume = 0xB0;  // bit 7 stereo
  bool panTable = false;
  std::array<uint8_t, 32> pans{};
  std::vector<S3mInstrument> instruments;
  unsigned patternCount = 1;
  std::vector<uint16_t> patternPointerOverride;  // parapointers to write instead, when set
  std::vector<S3mCell> cells;
  bool samplesFirst = false;  // sample data before the patterns: the last pattern ends the file
};

Bytes BuildS3m(const S3mLayout& layout);

// --- XM --------------------------------------------------------------------------------------
struct XmSample {
  std::string name;
  bool is16Bit = false;
  std::vector<int32_t> values;             // decoded sample values; the builder writes them as deltas
  uint32_t loopStart = 0, loopLength = 0;  // in bytes, as the file counts them
  uint8_t loopType = 0;                    // 0 none, 1 forward, 2 ping-pong
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 0x80;
  int8_t relativeNote = 0;
};

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (x, y), at most 12
  uint8_t sustain = 0, loopStart = 0, loopEnd = 0, flags = 0;
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;
  std::array<uint8_t, 96> keyMap{};
  XmEnvelope volume, panning;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;
  uint32_t headerSize = 0;  // 0 = 263 with samples, 29 without
};

struct XmCell {
  unsigned row = 0, channel = 0;
  uint8_t fields = 0x1F;  // bits 0..4: note, instrument, volume, effect type, parameter
  bool fullCell = false;  // written as five bytes without a flag byte
  uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

struct XmPattern {
  uint16_t rows = 64;
  std::vector<XmCell> cells;
  bool empty = false;  // packed size 0
};

struct XmLayout {
  std::string title = "test";
  uint16_t version = 0x0104;
  uint16_t channels = 4;
  std::vector<uint8_t> orders = {0};
  uint16_t restart = 0;
  uint16_t flags = 1;  // bit 0 linear frequencies
  uint16_t speed = 6, tempo = 125;
  std::vector<XmPattern> patterns = {XmPattern{}};
  std::vector<XmInstrument> instruments;
  uint32_t headerSize = 276;
};

Bytes BuildXm(const XmLayout& layout);

// --- STM -------------------------------------------------------------------------------------
struct StmSample {
  std::string name;
  Bytes data;                                // as stored
  uint16_t loopStart = 0, loopEnd = 0xFFFF;  // 0xFFFF: no loop
  uint8_t volume = 64;
  uint16_t c2Rate = 8363;
};

struct StmCell {
  unsigned pattern = 0, row = 0, channel = 0;
  uint8_t note = 0xFF;     // octave high nibble, semitone low
  uint8_t instrument = 0;  // 1-based
  uint8_t volume = 65;     // 65 = none
  uint8_t command = 0, parameter = 0;
};

struct StmLayout {
  std::string title = "test";
  std::string tracker = "!Scream!";
  uint8_t versionMinor = 21;
  uint8_t tempo = 0x60;
  uint8_t globalVolume = 64;
  std::vector<uint8_t> orders = {0};  // the rest of the 128 entries end the list
  unsigned patternCount = 1;
  std::vector<StmSample> samples;  // up to 31
  std::vector<StmCell> cells;
};

Bytes BuildStm(const StmLayout& layout);

// --- MTM -------------------------------------------------------------------------------------
struct MtmSample {
  std::string name;
  Bytes data;  // unsigned bytes
  uint32_t loopStart = 0, loopEnd = 0;
  uint8_t finetune = 0, volume = 64, attribute = 0;  // attribute bit 0: 16-bit
};

struct MtmCell {
  unsigned row = 0;
  uint8_t pitch = 0;       // 0 = none
  uint8_t instrument = 0;  // 1-based
  uint8_t effect = 0, parameter = 0;
};

struct MtmLayout {
  std::string title = "test";
  uint8_t version = 0x10;
  uint8_t channels = 4;
  uint8_t rowsPerTrack = 64;
  std::array<uint8_t, 32> pans{};
  std::vector<MtmSample> samples;
  std::vector<uint8_t> orders = {0};
  std::vector<std::vector<MtmCell>> tracks;                    // track k + 1
  std::vector<std::array<uint16_t, 32>> patternTracks = {{}};  // per pattern, per channel
  std::string comment;
};

Bytes BuildMtm(const MtmLayout& layout);

// --- 669 -------------------------------------------------------------------------------------
struct Sample669 {
  std::string name;
  Bytes data;                                 // unsigned bytes
  uint32_t loopStart = 0, loopEnd = 0xFFFFF;  // an end past the data: no loop
};

struct Cell669 {
  unsigned pattern = 0, row = 0, channel = 0;
  int note = -1;           // 12 x octave + semitone; -1 none
  uint8_t instrument = 0;  // 0-based
  int volume = -1;         // 0..15; -1 none (only without a note)
  int command = -1;        // 0 = a .. 7 = h; -1 none
  uint8_t value = 0;
};

struct Layout669 {
  bool extended = false;  // "JN" instead of "if"
  std::string message = "test";
  std::vector<Sample669> samples;
  unsigned patternCount = 1;
  std::vector<uint8_t> orders = {0};  // ended by FFh
  uint8_t loopOrder = 0;
  std::array<uint8_t, 128> tempos = [] {
    std::array<uint8_t, 128> tempos{};
    tempos.fill(4);
    return tempos;
  }();
  std::array<uint8_t, 128> breaks = [] {
    std::array<uint8_t, 128> breaks{};
    breaks.fill(63);
    return breaks;
  }();
  std::vector<Cell669> cells;
};

Bytes Build669(const Layout669& layout);

// --- PTM -------------------------------------------------------------------------------------
struct PtmSample {
  uint8_t type = 1;  // 1 sample; bit 2 loop, bit 3 ping-pong, bit 4 16-bit
  std::string name;
  std::vector<int8_t> values;  // the builder writes them as deltas
  uint8_t volume = 64;
  uint16_t c4Rate = 8363;
  uint32_t loopStart = 0, loopEnd = 0;
};

struct PtmCell {
  unsigned pattern = 0, row = 0, channel = 0;
  int note = -1;  // 1..120, 254 cut; -1 none
  uint8_t instrument = 0;
  int command = -1;  // -1 none
  uint8_t parameter = 0;
  int volume = -1;  // -1 none
};

struct PtmLayout {
  std::string title = "test";
  uint16_t version = 0x0203;
  uint16_t channels = 4;
  std::array<uint8_t, 32> pans{};
  std::vector<uint8_t> orders = {0};
  unsigned patternCount = 1;
  std::vector<PtmSample> samples;
  std::vector<PtmCell> cells;
};

Bytes BuildPtm(const PtmLayout& layout);

// --- ULT -------------------------------------------------------------------------------------
struct UltSample {
  std::string name;
  std::vector<int8_t> values;  // 16-bit samples (flags bit 2) take two bytes a point
  uint32_t loopStart = 0, loopEnd = 0;
  uint8_t volume = 255;
  uint8_t flags = 0;       // bit 2 16-bit, bit 3 loop, bit 4 back and forth
  uint16_t c4Rate = 8363;  // written from version 4 on
};

struct UltCell {
  unsigned pattern = 0, row = 0, channel = 0;
  uint8_t note = 0;  // 1.. ; 0 none
  uint8_t sample = 0;
  uint8_t effect1 = 0, parameter1 = 0, effect2 = 0, parameter2 = 0;
};

struct UltLayout {
  unsigned version = 4;  // 1..4
  std::string title = "test";
  std::vector<std::string> text;  // 32-character lines
  uint8_t channels = 4;
  unsigned patternCount = 1;
  std::vector<uint8_t> orders = {0};  // ended by FFh
  std::array<uint8_t, 32> pans{};     // written from version 3 on
  std::vector<UltSample> samples;
  std::vector<UltCell> cells;  // rows alike in a track are written as one repeated event
};

Bytes BuildUlt(const UltLayout& layout);

// --- OKT (big-endian chunks) ------------------------------------------------------------------
struct OktSample {
  std::string name;
  std::vector<int8_t> values;
  uint16_t loopStartWords = 0, loopLengthWords = 0;
  uint8_t volume = 64;
  uint16_t mode = 0;
};

struct OktCell {
  unsigned pattern = 0, row = 0, channel = 0;
  uint8_t note = 0;    // 1..36; 0 none
  uint8_t sample = 0;  // counted from 0
  uint8_t command = 0, parameter = 0;
};

struct OktLayout {
  std::array<uint16_t, 4> splitVoices{};  // 1 = the voice plays two channels
  uint16_t speed = 6;
  std::vector<unsigned> patternRows = {64};  // one a pattern
  std::vector<uint8_t> orders = {0};
  std::vector<OktSample> samples;  // the SAMP chunk always holds 36 headers
  std::vector<OktCell> cells;
};

Bytes BuildOkt(const OktLayout& layout);

// --- FAR -------------------------------------------------------------------------------------
struct FarSample {
  std::string name;
  std::vector<int8_t> values;
  uint32_t loopStart = 0, loopEnd = 0;
  uint8_t volume = 15;
  uint8_t loopMode = 0;  // bit 3 loop on
  uint8_t type = 0;      // bit 0 16-bit
};

struct FarCell {
  unsigned pattern = 0, row = 0, channel = 0;
  uint8_t note = 0;    // 1..; 0 none
  uint8_t sample = 0;  // counted from 0
  uint8_t volume = 0;  // as stored; 0 none
  uint8_t effect = 0;  // command in the high nibble, its value in the low one
};

struct FarLayout {
  std::string title = "test";
  uint8_t tempo = 4;  // the default tempo
  std::array<uint8_t, 16> pans = [] {
    std::array<uint8_t, 16> pans{};
    pans.fill(8);
    return pans;
  }();
  std::string text;
  std::vector<uint8_t> orders = {0};
  uint8_t loopOrder = 0;
  std::vector<unsigned> patternRows = {64};  // one a stored pattern
  std::vector<uint8_t> breaks;               // a pattern's first byte; default its last row
  std::vector<FarSample> samples;            // sample k of the map; an empty one is left out
  std::vector<FarCell> cells;
};

Bytes BuildFar(const FarLayout& layout);

}  // namespace zorvan::test_support
