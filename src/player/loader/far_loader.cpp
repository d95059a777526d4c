#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// FAR layout, little-endian: the mark, the title and a text end (0Dh 0Ah 1Ah), the header's size,
// the version, then from 75 the first tempo, the pan positions, the song text, 256 orders, the
// counts and 256 pattern lengths. The stored patterns follow at the header's end, then a map of
// the 64 samples the file holds and those samples, each a 48-byte header and its data.
constexpr size_t kFarHeaderSize = 47;
constexpr size_t kFarVersion = 49;
constexpr size_t kFarTempo = 75;
constexpr size_t kFarPans = 76;  // 16 positions 0..15
constexpr size_t kFarTextLength = 96;
constexpr uint32_t kFarText = 98;
constexpr uint32_t kFarOrders = 256;
constexpr uint32_t kFarPatternLengths = kFarOrders + 3;  // from the text's end
constexpr uint32_t kFarSongTable = kFarPatternLengths + 2 * 256;
constexpr unsigned kFarChannels = 16;
constexpr uint32_t kFarRowBytes = kFarChannels * 4;
constexpr unsigned kFarSamples = 64;
constexpr uint32_t kFarSampleHeaderBytes = 48;
constexpr uint8_t kFarLastNote = 72;
// Its tempo is the ticks of a row at 32 ticks a second: tempo 80 gives those.
constexpr uint8_t kFarTickTempo = 80;

// The orders, counts and pattern lengths, read past the song text into the scratch buffer.
struct FarSongTable {
  std::array<uint16_t, kMaxPatterns> patternBytes{};
  uint32_t patternsAt = 0;
};

void SetFarSongValues(Player& player, FarSongTable& table) {
  Song& song = player.song;
  const ByteReader header(player.loader.header);
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialSpeed = std::clamp<uint8_t>(header.U8At(kFarTempo), 1, 15);
  song.initialTempo = kFarTickTempo;
  song.offsetPastEndStops = 0;
  song.fileChannelCount = kFarChannels;
  ClearCardUsage(song);
  SetTitle(song, header, 4, 28);
  char variant[24];
  const unsigned version = header.U8At(kFarVersion);
  std::snprintf(variant, sizeof variant, "%u.%u", version >> 4, version & 0x0F);
  SetVariant(song, variant);
  for (unsigned c = 0; c < kMaxChannels; ++c)
    song.defaultChannelPanning[c] =
        c < kFarChannels ? static_cast<uint8_t>(kPanExplicit + (header.U8At(kFarPans + c) & 0x0F))
                         : kPanCentre;
  const uint32_t textEnd = kFarText + header.U16At(kFarTextLength);
  SeekModule(player, textEnd);
  ReadModule(player, kScratch, kFarSongTable);
  const ByteReader in = ScratchReader(player, kFarSongTable);
  const unsigned length = in.U8At(kFarOrders + 1);
  song.songLength = 0;
  song.patternCount = 0;
  for (unsigned i = 0; i < length && in.U8At(i) != 0xFF; ++i) {
    song.orders[song.songLength++] = in.U8At(i);
    song.patternCount = std::max<uint16_t>(song.patternCount, in.U8At(i) + 1);
  }
  const uint8_t loop = in.U8At(kFarOrders + 2);
  song.restartOrder = loop < song.songLength ? loop : 0;
  song.storedPatternCount = 0;
  for (unsigned p = 0; p < kMaxPatterns; ++p) {
    table.patternBytes[p] = in.U16At(kFarPatternLengths + 2 * p);
    if (table.patternBytes[p] != 0) song.storedPatternCount = static_cast<uint16_t>(p + 1);
  }
  table.patternsAt = std::max<uint32_t>(header.U16At(kFarHeaderSize), textEnd + kFarSongTable);
}

// The commands in the high nibble, their value in the low one: 1 and 2 slide the pitch up and
// down, 3 to the note, 5 sets the depth the vibratos (6, 9) use, 7 and 8 step the volume up and
// down once, B sets the pan position, F the tempo. 4 (retrigger), A (volume slide to a level),
// C (note offset), D and E (fine tempo) and the 0x commands are not played.
void ConvertFarEffect(uint8_t command, uint8_t value, uint8_t& vibratoDepth, RowCell& cell) {
  const auto set = [&cell](uint8_t code, uint8_t parameter) {
    cell.effect = code;
    cell.parameter = parameter;
  };
  switch (command) {
    case 0x1:
      set(effect::PortaUp, value);
      break;
    case 0x2:
      set(effect::PortaDown, value);
      break;
    case 0x3:
      set(effect::TonePorta, static_cast<uint8_t>(value * 4));
      break;
    case 0x5:
      vibratoDepth = value;
      break;
    case 0x6:
    case 0x9:
      set(effect::Vibrato, static_cast<uint8_t>((value << 4) | vibratoDepth));
      break;
    case 0x7:
      set(effect::FineVolumeUp, static_cast<uint8_t>(value * 4));
      break;
    case 0x8:
      set(effect::FineVolumeDown, static_cast<uint8_t>(value * 4));
      break;
    case 0xB:
      set(effect::SetPanning, static_cast<uint8_t>(value * 17));
      break;
    case 0xF:
      if (value != 0) set(effect::SetSpeed, value);
      break;
    default:
      break;
  }
}

// A pattern: its last row less one, a byte the composer does not use, then 16 cells a row of
// note (1.., 12 a octave from our C-3), sample (from 0), volume (1..16 for 0..15; 0 none) and
// command.
bool ConvertFarPattern(Player& player, unsigned pattern, uint16_t bytes) {
  Song& song = player.song;
  const unsigned rows = std::min<unsigned>((bytes - 2) / kFarRowBytes, kMaxRowsPerPattern);
  ReadModule(player, kScratch, bytes);
  const ByteReader in = ScratchReader(player, bytes);
  song.patternLastRow[pattern] = static_cast<uint8_t>(std::min<unsigned>(in.U8At(0) + 1u, rows - 1));
  std::array<uint8_t, kFarChannels> vibratoDepth{};
  for (unsigned row = 0; row < rows; ++row) {
    for (unsigned c = 0; c < kFarChannels; ++c) {
      const size_t at = 2 + row * kFarRowBytes + c * 4;
      const uint8_t note = in.U8At(at), volume = in.U8At(at + 2), command = in.U8At(at + 3);
      RowCell& cell = song.rowBuffer[c];
      if (note >= 1 && note <= kFarLastNote) {
        cell.note = static_cast<uint8_t>(((3 + (note - 1) / 12) << 4) | ((note - 1) % 12));
        cell.instrument = in.U8At(at + 1);
      }
      if (volume >= 1 && volume <= 16) cell.volume = static_cast<uint8_t>(((volume - 1) * 64 + 7) / 15);
      ConvertFarEffect(command >> 4, command & 0x0F, vibratoDepth[c], cell);
    }
    if (!AppendRow(player)) return false;
  }
  return true;
}

bool LoadFarPatterns(Player& player, const FarSongTable& table) {
  Song& song = player.song;
  song.channelCount = 0;
  song.patternLastRow.fill(63);
  SeekModule(player, table.patternsAt);
  if (!BeginPatternStore(player)) return false;
  for (unsigned p = 0; p < std::max(song.patternCount, song.storedPatternCount); ++p) {
    const uint16_t bytes = table.patternBytes[p];
    // A pattern without a whole row is not stored (its bytes are passed over): empty rows where
    // the orders name it.
    if (bytes < 2 + kFarRowBytes) {
      SkipModule(player, bytes);
      song.patterns[p] = FarPointer{};
      continue;
    }
    if (!StartPattern(player, p)) return false;
    if (!ConvertFarPattern(player, p, bytes)) return false;
  }
  FinishPatternStore(player);
  return true;
}

// The sample map and the headers of the samples it names; each header's data follows it, so
// the data's place is kept for the sample pass.
bool LoadFarInstruments(Player& player, std::array<uint32_t, kFarSamples>& dataAt) {
  ReadModule(player, kScratch, 8);
  const ByteReader map = ScratchReader(player, 8);
  std::array<bool, kFarSamples> present{};
  for (unsigned i = 0; i < kFarSamples; ++i) present[i] = (map.U8At(i / 8) >> (i % 8)) & 1;
  Song& song = player.song;
  song.instrumentCount = 0;
  for (unsigned i = 0; i < kFarSamples; ++i)
    if (present[i]) song.instrumentCount = static_cast<uint16_t>(i + 1);
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < song.instrumentCount; ++i) {
    InstrumentRecord record;
    SampleRecord sample;
    uint32_t bytes = 0;
    if (present[i]) {
      ReadModule(player, kScratch, kFarSampleHeaderBytes);
      const ByteReader in = ScratchReader(player, kFarSampleHeaderBytes);
      for (size_t k = 0; k < 28; ++k) record.name[k] = static_cast<char>(in.U8At(k));
      bytes = in.U32At(32);
      dataAt[i] = player.loader.position;
      record.sampleCount = bytes > 0 && (in.U8At(46) & 1) == 0 ? 1 : 0;  // 16-bit data is passed over
      sample = PlainSample(bytes, 64, 8363);
      const uint32_t loopStart = in.U32At(38), loopEnd = std::min(in.U32At(42), bytes);
      SetLoop(sample, (in.U8At(47) & 0x08) && loopEnd > loopStart + 2, 1, loopStart, loopEnd);
    }
    if (!PlaceOneSampleInstrument(player, i, record, sample)) return false;
    if (present[i]) SkipModule(player, bytes);
  }
  ShrinkStore(player, player.loader.instrumentStore, song.instrumentBytes);
  return true;
}

}  // namespace

bool IsFar(const ByteReader& header, uint16_t headerBytes) {
  return headerBytes >= kFarText && header.U8At(0) == 'F' && header.U8At(1) == 'A' && header.U8At(2) == 'R' &&
         header.U8At(3) == 0xFE && header.U8At(44) == 0x0D && header.U8At(45) == 0x0A &&
         header.U8At(46) == 0x1A;
}

void LoadFar(Player& player, uint16_t) {
  FarSongTable table;
  SetFarSongValues(player, table);
  ResetCard(player);
  // The patterns come first in the file; the instrument store is begun after them.
  if (!LoadFarPatterns(player, table)) return;
  std::array<uint32_t, kFarSamples> dataAt{};
  if (!LoadFarInstruments(player, dataAt)) return;
  ResetCard(player);
  LoadSamplesAt(player, dataAt, SampleCoding::kSigned);
}

}  // namespace zorvan::player
