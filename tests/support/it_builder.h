#pragma once

// Writes IT files byte by byte from a small description, for loader and effect tests, and
// compresses sample data the way IT 2.14/2.15 do. Everything not set keeps the defaults below.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zorvan::test_support {

using Bytes = std::vector<uint8_t>;

struct ItSampleSpec {
  std::string name;
  std::vector<int32_t> values;  // frames, signed; written as the flags below say
  bool is16Bit = false;
  bool isSigned = true;  // false: written as unsigned values
  bool compressed = false;
  bool doubleDelta = false;  // with compressed: the 2.15 form
  bool stereo = false;       // the values are written twice, as left and right
  bool loop = false, pingPong = false, sustainLoop = false, pingPongSustain = false;
  uint32_t loopBegin = 0, loopEnd = 0, sustainBegin = 0, sustainEnd = 0;  // frames
  uint8_t volume = 64, globalVolume = 64;
  uint8_t pan = 0;  // bit 7 set: the sample's pan 0..64 is used
  uint32_t c5Speed = 8363;
  uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
  bool hasData = true;
};

struct ItEnvelopeSpec {
  uint8_t flags = 0;                               // bit 0 on, bit 1 loop, bit 2 sustain loop
  std::vector<std::pair<int8_t, uint16_t>> nodes;  // (value, tick)
  uint8_t loopStart = 0, loopEnd = 0, sustainStart = 0, sustainEnd = 0;
};

struct ItInstrumentSpec {
  std::string name;
  uint8_t newNoteAction = 0;
  uint16_t fadeout = 0;
  uint8_t pan = 0x80;  // bit 7 set: not used
  // Note table: note n plays (first, second) = (note, 1-based sample); default every note itself
  // with `sample`.
  uint8_t sample = 1;
  std::vector<std::pair<unsigned, std::pair<uint8_t, uint8_t>>> noteTable;  // overrides
  ItEnvelopeSpec volume, panning;
};

struct ItCellSpec {
  unsigned pattern = 0, row = 0, channel = 0;
  int note = -1;  // -1 none
  uint8_t instrument = 0;
  int volume = -1;                     // -1 none
  uint8_t command = 0, parameter = 0;  // command letter, A = 1
  bool repeatLast = false;             // written with the "same as last" bits where this cell's fields match
};

struct ItPatternSpec {
  uint16_t rows = 64;
  bool absent = false;  // offset 0
};

struct ItLayout {
  std::string title = "test";
  uint16_t flags = 0x09;  // stereo, linear slides
  uint16_t formatVersion = 0x214;
  std::vector<uint8_t> orders = {0, 255};
  uint8_t globalVolume = 128, mixVolume = 48, speed = 6, tempo = 125;
  std::array<uint8_t, 64> channelPans = [] {
    std::array<uint8_t, 64> pans{};
    pans.fill(32);
    return pans;
  }();
  std::vector<ItSampleSpec> samples;
  std::vector<ItInstrumentSpec> instruments;  // only with flags bit 2
  std::vector<ItPatternSpec> patterns = {ItPatternSpec{}};
  std::vector<ItCellSpec> cells;
  std::string message;  // written after everything else, with its zero byte
};

Bytes BuildIt(const ItLayout& layout);

// IT's compressed form of `values` (one channel), blocks with their 16-bit lengths.
Bytes CompressItSample(const std::vector<int32_t>& values, bool is16Bit, bool doubleDelta);

}  // namespace zorvan::test_support
