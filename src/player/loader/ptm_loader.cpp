#include <algorithm>
#include <array>
#include <cstdio>

#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/mod_cells.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// PTM layout, offsets from the module's start, little-endian; parapointers count 16-byte units.
constexpr size_t kPtmMarker = 28;   // 1Ah
constexpr size_t kPtmVersion = 29;  // word, 0203h for 2.03
constexpr size_t kPtmOrderCount = 32;
constexpr size_t kPtmSampleCount = 34;
constexpr size_t kPtmPatternCount = 36;
constexpr size_t kPtmChannels = 38;
constexpr size_t kPtmSignature = 44;         // "PTMF"
constexpr size_t kPtmPans = 64;              // 32 positions 0..15
constexpr size_t kPtmOrders = 96;            // 256 entries
constexpr size_t kPtmPatternPointers = 352;  // 128 words
constexpr uint32_t kPtmSampleHeaders = 608;
constexpr uint32_t kPtmSampleHeaderBytes = 80;
constexpr unsigned kPtmMaxPatterns = 128;
constexpr unsigned kPtmRows = 64;
// A packed pattern holds at most 64 rows of 32 channels of 6 bytes and a terminator a row.
constexpr uint16_t kPtmMaxPackedPattern = kPtmRows * (32 * 6 + 1);
constexpr uint8_t kPtmNoteCut = 254;

void SetPtmSongValues(Song& song, const ByteReader& header) {
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.offsetPastEndStops = 0;
  song.restartOrder = 0;
  song.fileChannelCount = header.U16At(kPtmChannels);
  song.instrumentCount = header.U16At(kPtmSampleCount);
  song.storedPatternCount = header.U16At(kPtmPatternCount);
  ClearCardUsage(song);
  SetTitle(song, header, 0, 28);
  char variant[24];
  const unsigned version = header.U16At(kPtmVersion);
  std::snprintf(variant, sizeof variant, "%x.%02x", version >> 8, version & 0xFF);
  SetVariant(song, variant);
  song.patternLastRow.fill(kPtmRows - 1);
  for (unsigned c = 0; c < kMaxChannels; ++c)
    song.defaultChannelPanning[c] = static_cast<uint8_t>(kPanExplicit + (header.U8At(kPtmPans + c) & 0x0F));
  // FFh ends the orders, FEh is passed over.
  song.songLength = 0;
  song.patternCount = 0;
  const unsigned orders = std::min<unsigned>(header.U16At(kPtmOrderCount), kMaxOrders);
  for (unsigned i = 0; i < orders; ++i) {
    const uint8_t order = header.U8At(kPtmOrders + i);
    if (order == 0xFF) break;
    if (order == 0xFE) continue;
    song.orders[song.songLength++] = order;
    song.patternCount = std::max<uint16_t>(song.patternCount, order + 1);
  }
}

// The ProTracker commands 0..F, then G global volume, H retrigger, I fine vibrato; J..N (note
// slides, reverse play) are not played.
void ConvertPtmCommand(uint8_t command, uint8_t parameter, RowCell& cell) {
  const auto set = [&cell](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  if (command <= 0x0F) return ConvertModEffect(command, parameter, cell);
  if (command == 0x10) set(effect::SetGlobalVolume, parameter);
  if (command == 0x11) set(effect::Retrigger, parameter);
  if (command == 0x12) set(effect::FineVibrato, parameter);
}

// Unpacks one pattern: per row, entries of a flag byte (channel in bits 0-4; bit 5 note and
// instrument follow, bit 6 command and parameter, bit 7 volume) ended by 00h. Data that ends
// before the 64th row's end is a cut file.
bool ConvertPtmPattern(Player& player, ByteReader& data) {
  Song& song = player.song;
  for (unsigned row = 0; row < kPtmRows; ++row) {
    for (uint8_t b = data.U8(); b != 0; b = data.U8()) {
      const unsigned channel = b & 0x1F;
      RowCell ignored;
      RowCell& cell = channel < song.fileChannelCount ? song.rowBuffer[channel] : ignored;
      if (b & 0x20) {
        const uint8_t note = data.U8(), instrument = data.U8();
        if (note == kPtmNoteCut)
          cell.note = kKeyOff;
        else if (note >= 1 && note <= 120)
          cell.note = static_cast<uint8_t>((((note - 1) / 12) << 4) | ((note - 1) % 12));
        cell.instrument = instrument == 0 ? kNoInstrument : static_cast<uint8_t>(instrument - 1);
      }
      if (b & 0x40) {
        const uint8_t command = data.U8(), parameter = data.U8();
        ConvertPtmCommand(command, parameter, cell);
      }
      if (b & 0x80) cell.volume = std::min<uint8_t>(data.U8(), 64);
    }
    if (data.Position() > data.Size()) MarkReadFailure(player);
    if (!AppendRow(player)) return false;
  }
  return true;
}

bool LoadPtmPatterns(Player& player) {
  Song& song = player.song;
  song.channelCount = 0;
  if (!BeginPatternStore(player)) return false;
  const ByteReader header(player.loader.header);
  for (unsigned p = 0; p < song.patternCount; ++p) {
    const uint16_t pointer = header.U16At(kPtmPatternPointers + 2 * p);
    // Named by the orders but not stored: empty rows.
    if (p >= song.storedPatternCount || pointer == 0) {
      song.patterns[p] = FarPointer{};
      continue;
    }
    SeekModule(player, 16u * pointer);
    const uint16_t arrived = ReadModuleAvailable(player, kScratch, kPtmMaxPackedPattern);
    if (!StartPattern(player, p)) return false;
    ByteReader data = ScratchReader(player, arrived);
    if (!ConvertPtmPattern(player, data)) return false;
  }
  FinishPatternStore(player);
  return true;
}

// A sample of type 1 (not an FM or MIDI instrument) in 8 bits; the record's data offset is kept
// for the sample pass.
bool LoadPtmInstruments(Player& player, std::array<uint32_t, kMaxInstruments>& dataAt) {
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < player.song.instrumentCount; ++i) {
    SeekModule(player, kPtmSampleHeaders + kPtmSampleHeaderBytes * i);
    ReadModule(player, kScratch, kPtmSampleHeaderBytes);
    const ByteReader in = ScratchReader(player, kPtmSampleHeaderBytes);
    const uint8_t type = in.U8At(0);
    const uint32_t length = in.U32At(22);
    dataAt[i] = in.U32At(18);
    InstrumentRecord record;
    for (size_t k = 0; k < 28; ++k) record.name[k] = static_cast<char>(in.U8At(48 + k));
    record.sampleCount = ((type & 0x03) == 1 && (type & 0x10) == 0 && length > 0) ? 1 : 0;
    SampleRecord sample = PlainSample(length, std::min<uint8_t>(in.U8At(13), 64), in.U16At(14));
    const uint32_t loopStart = in.U32At(26), loopEnd = in.U32At(30);
    const bool looped = (type & 0x04) && loopEnd > loopStart + 2 && loopStart < length;
    SetLoop(sample, looped, (type & 0x08) ? 2 : 1, loopStart, std::min(loopEnd, length));
    if (!PlaceOneSampleInstrument(player, i, record, sample)) return false;
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

}  // namespace

bool IsPtm(const ByteReader& header, uint16_t headerBytes) {
  const unsigned channels = header.U16At(kPtmChannels);
  return headerBytes >= kPtmSampleHeaders && header.U8At(kPtmSignature) == 'P' &&
         header.U8At(kPtmSignature + 1) == 'T' && header.U8At(kPtmSignature + 2) == 'M' &&
         header.U8At(kPtmSignature + 3) == 'F' && header.U8At(kPtmMarker) == 0x1A && channels >= 1 &&
         channels <= kMaxChannels;
}

void LoadPtm(Player& player, uint16_t) {
  const ByteReader header(player.loader.header);
  if (header.U16At(kPtmSampleCount) > kMaxInstruments || header.U16At(kPtmPatternCount) > kPtmMaxPatterns ||
      header.U16At(kPtmOrderCount) > kMaxOrders)
    return RefuseBeyondLimits(player);
  SetPtmSongValues(player.song, header);
  ResetCard(player);
  std::array<uint32_t, kMaxInstruments> dataAt{};
  if (!LoadPtmInstruments(player, dataAt)) return;
  if (!LoadPtmPatterns(player)) return;
  ResetCard(player);
  // The data are 8-bit deltas, each added to the value before.
  LoadSamplesAt(player, dataAt, SampleCoding::kSignedDeltas);
}

}  // namespace zorvan::player
