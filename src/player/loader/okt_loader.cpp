#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// OKT: "OKTASONG" and then chunks of a 4-letter name and a big-endian 32-bit length: CMOD (the
// four voices, each split into two channels or not), SAMP (36 sample headers of 32 bytes), SPEE
// (the first speed), SLEN (patterns), PLEN (orders), PATT (128 orders), one PBOD a pattern and
// one SBOD for each sample that has data, in the order of the samples.
constexpr uint32_t kOktChunks = 8;
constexpr uint32_t kOktSampleHeaderBytes = 32;
constexpr unsigned kOktMaxSamples = 36;
constexpr unsigned kOktOrders = 128;
constexpr unsigned kOktVoices = 4;
constexpr unsigned kOktMaxChannels = 2 * kOktVoices;
constexpr uint16_t kOktMaxPatternBytes = 2 + kMaxRowsPerPattern * kOktMaxChannels * 4;
// A song's chunks: the six of its header, a pattern's and a sample's each; the walk stops after
// this many (a file of nothing but empty chunks would otherwise take long).
constexpr unsigned kOktMaxChunkWalk = 6 + kMaxPatterns + kOktMaxSamples + 64;
constexpr uint8_t kOktLastNote = 36;

struct OktChunk {
  uint32_t at = 0;  // the data's position; 0 = missing
  uint32_t bytes = 0;
};

struct OktChunks {
  OktChunk channelModes, samples, speed, patternCount, songLength, orders;
  std::vector<OktChunk> patterns, sampleData;
};

uint32_t U32Be(const ByteReader& in, size_t at) {
  return (uint32_t{in.U16BeAt(at)} << 16) | in.U16BeAt(at + 2);
}

void NoteChunk(OktChunks& chunks, std::string_view name, const OktChunk& chunk) {
  static constexpr std::array<std::pair<std::string_view, OktChunk OktChunks::*>, 6> kHeaderChunks = {{
      {"CMOD", &OktChunks::channelModes},
      {"SAMP", &OktChunks::samples},
      {"SPEE", &OktChunks::speed},
      {"SLEN", &OktChunks::patternCount},
      {"PLEN", &OktChunks::songLength},
      {"PATT", &OktChunks::orders},
  }};
  if (name == "PBOD" && chunks.patterns.size() < kMaxPatterns) chunks.patterns.push_back(chunk);
  if (name == "SBOD" && chunks.sampleData.size() < kOktMaxSamples) chunks.sampleData.push_back(chunk);
  for (const auto& [known, field] : kHeaderChunks)
    if (name == known && (chunks.*field).at == 0) chunks.*field = chunk;
}

// Walks the chunks to the file's end; a chunk header cut short marks the load.
OktChunks FindOktChunks(Player& player) {
  OktChunks chunks;
  uint64_t at = kOktChunks;
  for (unsigned n = 0; n < kOktMaxChunkWalk && at + 8 <= UINT32_MAX; ++n) {
    SeekModule(player, static_cast<uint32_t>(at));
    const uint16_t arrived = ReadModuleAvailable(player, kScratch, 8);
    if (arrived < 8) {
      if (arrived > 0) MarkReadFailure(player);
      break;
    }
    const ByteReader in = ScratchReader(player, 8);
    const char name[4] = {static_cast<char>(in.U8At(0)), static_cast<char>(in.U8At(1)),
                          static_cast<char>(in.U8At(2)), static_cast<char>(in.U8At(3))};
    const uint32_t bytes = U32Be(in, 4);
    NoteChunk(chunks, std::string_view(name, 4), OktChunk{static_cast<uint32_t>(at + 8), bytes});
    at += 8 + uint64_t{bytes};
  }
  return chunks;
}

// A header chunk's first bytes into the scratch buffer.
ByteReader ReadOktChunk(Player& player, const OktChunk& chunk, uint16_t most) {
  const auto bytes = static_cast<uint16_t>(std::min<uint32_t>(chunk.bytes, most));
  SeekModule(player, chunk.at);
  ReadModule(player, kScratch, bytes);
  return ScratchReader(player, bytes);
}

// The song-wide values; false when a header chunk is missing.
bool SetOktSongValues(Player& player, const OktChunks& chunks) {
  Song& song = player.song;
  if (chunks.channelModes.at == 0 || chunks.samples.at == 0 || chunks.speed.at == 0 ||
      chunks.patternCount.at == 0 || chunks.songLength.at == 0 || chunks.orders.at == 0)
    return false;
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialTempo = 125;
  song.offsetPastEndStops = 0;
  song.restartOrder = 0;
  ClearCardUsage(song);
  song.title.fill('\0');
  // Each voice's channels take its side of the Amiga's left, right, right, left.
  static constexpr std::array<uint8_t, kOktVoices> kVoicePans = {kPanLeft, kPanRight, kPanRight, kPanLeft};
  const ByteReader modes = ReadOktChunk(player, chunks.channelModes, 2 * kOktVoices);
  song.fileChannelCount = 0;
  for (unsigned v = 0; v < kOktVoices; ++v) {
    const unsigned channels = modes.U16BeAt(2 * v) != 0 ? 2 : 1;
    for (unsigned k = 0; k < channels; ++k)
      song.defaultChannelPanning[song.fileChannelCount++] = kVoicePans[v];
  }
  char variant[24];
  std::snprintf(variant, sizeof variant, "%u channels", unsigned{song.fileChannelCount});
  SetVariant(song, variant);
  const uint16_t speed = ReadOktChunk(player, chunks.speed, 2).U16BeAt(0);
  song.initialSpeed = static_cast<uint8_t>(std::clamp<uint16_t>(speed, 1, 255));
  song.storedPatternCount = ReadOktChunk(player, chunks.patternCount, 2).U16BeAt(0);
  const uint16_t length = ReadOktChunk(player, chunks.songLength, 2).U16BeAt(0);
  const ByteReader orders = ReadOktChunk(player, chunks.orders, kOktOrders);
  song.songLength = std::min<uint16_t>(length, kOktOrders);
  song.patternCount = 0;
  for (unsigned i = 0; i < song.songLength; ++i) {
    song.orders[i] = orders.U8At(i);
    song.patternCount = std::max<uint16_t>(song.patternCount, orders.U8At(i) + 1);
  }
  song.instrumentCount =
      static_cast<uint16_t>(std::min(chunks.samples.bytes / kOktSampleHeaderBytes, kOktMaxSamples));
  return true;
}

// The samples' headers; a sample with data takes the next data chunk, and one that finds none
// marks the file as cut.
bool LoadOktInstruments(Player& player, const OktChunks& chunks,
                        std::array<uint32_t, kOktMaxSamples>& dataAt) {
  if (!BeginInstrumentStore(player)) return false;
  unsigned nextData = 0;
  for (unsigned i = 0; i < player.song.instrumentCount; ++i) {
    SeekModule(player, chunks.samples.at + kOktSampleHeaderBytes * i);
    ReadModule(player, kScratch, kOktSampleHeaderBytes);
    const ByteReader in = ScratchReader(player, kOktSampleHeaderBytes);
    uint32_t length = U32Be(in, 20);
    if (length > 0) {
      if (nextData < chunks.sampleData.size()) {
        const OktChunk& data = chunks.sampleData[nextData++];
        dataAt[i] = data.at;
        length = std::min(length, data.bytes);
      } else {
        MarkReadFailure(player);
        length = 0;
      }
    }
    InstrumentRecord record;
    for (size_t k = 0; k < 20; ++k) record.name[k] = static_cast<char>(in.U8At(k));
    record.sampleCount = length > 0 ? 1 : 0;
    SampleRecord sample = PlainSample(length, std::min<uint8_t>(in.U8At(29), 64), 8363);
    // The loop in words; a loop of one word or none plays the sample once.
    const uint32_t loopStart = 2u * in.U16BeAt(24),
                   loopEnd = std::min(loopStart + 2u * in.U16BeAt(26), length);
    SetLoop(sample, loopEnd > loopStart + 2, 1, loopStart, loopEnd);
    if (!PlaceOneSampleInstrument(player, i, record, sample)) return false;
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

// The commands, numbered 0..9 and A = 10 to Z = 35: 1 and 2 slide the period down (the pitch
// up) and up, P jumps, S sets the speed, V sets the volume (to 40h) or slides it (4xh down and 5xh
// up on each tick, 6xh down and 7xh up once). The three arpeggios (A to C), the note slides (D,
// U, H, L), the filter (F) and the release of a loop (R) are not played.
void ConvertOktCommand(uint8_t command, uint8_t parameter, RowCell& cell) {
  const auto set = [&cell](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  const uint8_t x = parameter >> 4, y = parameter & 0x0F;
  switch (command) {
    case 1:
      set(effect::PortaUp, parameter);
      break;
    case 2:
      set(effect::PortaDown, parameter);
      break;
    case 25:  // P
      set(effect::PositionJump, parameter);
      break;
    case 28:  // S
      if (parameter & 0x0F) set(effect::SetSpeed, parameter & 0x0F);
      break;
    case 31:  // V
      if (parameter <= 0x40)
        cell.volume = parameter;
      else if (x == 4)
        set(effect::VolumeSlide, y);
      else if (x == 5)
        set(effect::VolumeSlide, static_cast<uint8_t>(y << 4));
      else if (x == 6)
        set(effect::FineVolumeDown, y);
      else if (x == 7)
        set(effect::FineVolumeUp, y);
      break;
    default:
      break;
  }
}

// A pattern chunk: its row count, then per row and channel the note (1..36, C-3 to B-5 here),
// sample (counted from 0), command and parameter.
bool ConvertOktPattern(Player& player, unsigned pattern, const OktChunk& chunk) {
  Song& song = player.song;
  const ByteReader in = ReadOktChunk(player, chunk, kOktMaxPatternBytes);
  const unsigned rows = in.U16BeAt(0), channels = song.fileChannelCount;
  if (rows == 0 || rows > kMaxRowsPerPattern || chunk.bytes < 2 + rows * channels * 4)
    MarkReadFailure(player);
  const unsigned stored = std::clamp(rows, 1u, kMaxRowsPerPattern);
  song.patternLastRow[pattern] = static_cast<uint8_t>(stored - 1);
  for (unsigned row = 0; row < stored; ++row) {
    for (unsigned c = 0; c < channels; ++c) {
      const size_t at = 2 + (row * channels + c) * 4;
      const uint8_t note = in.U8At(at);
      RowCell& cell = song.rowBuffer[c];
      if (note >= 1 && note <= kOktLastNote) {
        cell.note = static_cast<uint8_t>(((3 + (note - 1) / 12) << 4) | ((note - 1) % 12));
        cell.instrument = in.U8At(at + 1);
      }
      ConvertOktCommand(in.U8At(at + 2), in.U8At(at + 3), cell);
    }
    if (!AppendRow(player)) return false;
  }
  return true;
}

bool LoadOktPatterns(Player& player, const OktChunks& chunks) {
  Song& song = player.song;
  song.channelCount = 0;
  song.patternLastRow.fill(63);
  if (!BeginPatternStore(player)) return false;
  const size_t stored = std::min<size_t>(song.storedPatternCount, chunks.patterns.size());
  if (stored < song.storedPatternCount) MarkReadFailure(player);
  for (unsigned p = 0; p < song.patternCount; ++p) {
    if (p >= stored) {
      song.patterns[p] = FarPointer{};  // named by the orders, not stored: empty rows
      continue;
    }
    if (!StartPattern(player, p)) return false;
    if (!ConvertOktPattern(player, p, chunks.patterns[p])) return false;
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

bool IsOkt(const ByteReader& header, uint16_t headerBytes) {
  static constexpr std::string_view kId = "OKTASONG";
  if (headerBytes < kOktChunks) return false;
  for (size_t i = 0; i < kId.size(); ++i)
    if (header.U8At(i) != static_cast<uint8_t>(kId[i])) return false;
  return true;
}

void LoadOkt(Player& player, uint16_t) {
  const OktChunks chunks = FindOktChunks(player);
  if (!SetOktSongValues(player, chunks)) return MarkReadFailure(player);
  if (player.song.storedPatternCount > kMaxPatterns) return RefuseBeyondLimits(player);
  ResetCard(player);
  std::array<uint32_t, kOktMaxSamples> dataAt{};
  if (!LoadOktInstruments(player, chunks, dataAt)) return;
  if (!LoadOktPatterns(player, chunks)) return;
  ResetCard(player);
  LoadSamplesAt(player, dataAt, SampleCoding::kSigned);
}

}  // namespace zorvan::player
