#pragma once

// The pieces of an Extended Module as the song generator builds them, and the writer that lays
// them out byte by byte.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvan::song_maker {

using Bytes = std::vector<uint8_t>;

inline constexpr unsigned kChannels = 8;
inline constexpr unsigned kRows = 64;
inline constexpr uint8_t kKeyOff = 97;

// One pattern cell as the file stores it; zero means absent for every field.
struct Cell {
  uint8_t note = 0;        // 1..96 (1 = C-0), 97 key off
  uint8_t instrument = 0;  // 1-based
  uint8_t volume = 0;      // volume column byte: 10h..50h set volume, 60h.. commands
  uint8_t effect = 0;      // effect type, meaningful only with hasEffect
  uint8_t parameter = 0;
  bool hasEffect = false;
};

using Row = std::array<Cell, kChannels>;
struct Pattern {
  std::vector<Row> rows = std::vector<Row>(kRows);
};

struct EnvelopePoint {
  uint16_t tick;  // position in ticks
  uint8_t value;  // 0..64
};

struct Envelope {
  std::vector<EnvelopePoint> points;  // up to 12; empty = off
  int sustain = -1;                   // point index or -1
  int loopStart = -1, loopEnd = -1;   // point indices or -1
};

struct Sample {
  std::string name;
  std::vector<int16_t> values;  // 8-bit samples use -128..127
  bool is16Bit = false;
  uint32_t loopStart = 0;   // in sample points
  uint32_t loopLength = 0;  // in sample points; 0 = one-shot
  uint8_t loopType = 0;     // 1 forward, 2 ping-pong
  uint8_t volume = 64;      // 0..64
  int8_t finetune = 0;      // 1/128 semitone
  uint8_t panning = 128;    // 0..255
  int8_t relativeNote = 0;  // semitones
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;  // zero or one here
  Envelope volumeEnvelope, panningEnvelope;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;
};

struct Song {
  std::string title;
  std::string trackerName;
  uint16_t restart = 0;
  uint16_t speed = 6;
  uint16_t bpm = 125;
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// The complete file: header, packed patterns, instruments with delta-coded sample data.
Bytes WriteXm(const Song& song);

}  // namespace zorvan::song_maker
