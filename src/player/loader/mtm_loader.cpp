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

// MTM layout, offsets from the module's start, little-endian. The file stores tracks (one channel
// of a pattern, 64 cells of 3 bytes) and, per pattern, the track each of 32 channels plays.
constexpr size_t kMtmVersion = 3;
constexpr size_t kMtmTrackCount = 24;    // word: tracks stored, numbered from 1 (0 = empty)
constexpr size_t kMtmLastPattern = 26;   // patterns stored - 1
constexpr size_t kMtmLastOrder = 27;     // song length - 1
constexpr size_t kMtmCommentBytes = 28;  // word
constexpr size_t kMtmSampleCount = 30;
constexpr size_t kMtmRowsPerTrack = 32;
constexpr size_t kMtmChannels = 33;
constexpr size_t kMtmPans = 34;  // 32 positions 0..15
constexpr uint32_t kMtmSampleHeaders = 66;
constexpr uint32_t kMtmSampleHeaderBytes = 37;
constexpr uint32_t kMtmOrderEntries = 128;
constexpr uint32_t kMtmTrackBytes = 192;
constexpr uint32_t kMtmTrackRows = 64;
constexpr uint32_t kMtmSequenceBytes = 64;  // 32 track numbers a pattern

struct MtmLayout {
  unsigned samples = 0;
  unsigned tracks = 0;
  unsigned patterns = 0;  // stored
  unsigned rows = 0;
  uint32_t ordersAt = 0, tracksAt = 0, sequenceAt = 0, sampleDataAt = 0;
  std::array<uint32_t, kMaxInstruments> fileLengths{};  // bytes of each sample in the file
};

MtmLayout MtmLayoutOf(const ByteReader& header) {
  MtmLayout layout;
  layout.samples = header.U8At(kMtmSampleCount);
  layout.tracks = header.U16At(kMtmTrackCount);
  layout.patterns = header.U8At(kMtmLastPattern) + 1u;
  layout.rows = header.U8At(kMtmRowsPerTrack);
  layout.ordersAt = kMtmSampleHeaders + kMtmSampleHeaderBytes * layout.samples;
  layout.tracksAt = layout.ordersAt + kMtmOrderEntries;
  layout.sequenceAt = layout.tracksAt + kMtmTrackBytes * layout.tracks;
  layout.sampleDataAt =
      layout.sequenceAt + kMtmSequenceBytes * layout.patterns + header.U16At(kMtmCommentBytes);
  return layout;
}

void SetMtmSongValues(Song& song, const ByteReader& header, const MtmLayout& layout) {
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.offsetPastEndStops = 1;
  song.restartOrder = 0;
  song.fileChannelCount = header.U8At(kMtmChannels);
  song.instrumentCount = static_cast<uint16_t>(layout.samples);
  song.storedPatternCount = static_cast<uint16_t>(layout.patterns);
  ClearCardUsage(song);
  SetTitle(song, header, 4, 20);
  char variant[24];
  const unsigned version = header.U8At(kMtmVersion);
  std::snprintf(variant, sizeof variant, "%u.%u", version >> 4, version & 0x0F);
  SetVariant(song, variant);
  song.patternLastRow.fill(static_cast<uint8_t>(layout.rows - 1));
  for (unsigned c = 0; c < kMaxChannels; ++c)
    song.defaultChannelPanning[c] = static_cast<uint8_t>(kPanExplicit + (header.U8At(kMtmPans + c) & 0x0F));
}

void ReadMtmOrders(Song& song, const ByteReader& header, const ByteReader& orders) {
  song.songLength = header.U8At(kMtmLastOrder) + 1u;
  song.patternCount = 0;
  for (unsigned i = 0; i < kMtmOrderEntries; ++i) {
    song.orders[i] = orders.U8At(i);
    if (i < song.songLength) song.patternCount = std::max<uint16_t>(song.patternCount, song.orders[i] + 1);
  }
}

// A pitch counts semitones from C-2 (pitch 24 plays at the sample's C-4 rate); 0 is none.
RowCell ConvertMtmCell(uint8_t b0, uint8_t b1, uint8_t b2) {
  RowCell cell;
  const unsigned pitch = b0 >> 2;
  if (pitch != 0) {
    const unsigned semitones = pitch + 24;
    cell.note = static_cast<uint8_t>(((semitones / 12) << 4) | (semitones % 12));
  }
  const uint8_t instrument = static_cast<uint8_t>(((b0 & 0x03) << 4) | (b1 >> 4));
  cell.instrument = instrument == 0 ? kNoInstrument : static_cast<uint8_t>(instrument - 1);
  ConvertModEffect(b1 & 0x0F, b2, cell);
  return cell;
}

bool LoadMtmInstruments(Player& player, MtmLayout& layout) {
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < layout.samples; ++i) {
    SeekModule(player, kMtmSampleHeaders + kMtmSampleHeaderBytes * i);
    ReadModule(player, kScratch, kMtmSampleHeaderBytes);
    const ByteReader in = ScratchReader(player, kMtmSampleHeaderBytes);
    const uint32_t length = in.U32At(22);
    layout.fileLengths[i] = length;
    InstrumentRecord record;
    for (size_t k = 0; k < 22; ++k) record.name[k] = static_cast<char>(in.U8At(k));
    // 16-bit samples are left out: the instrument stays silent.
    record.sampleCount = (length > 2 && (in.U8At(36) & 1) == 0) ? 1 : 0;
    const int finetune = static_cast<int8_t>(in.U8At(34) << 4) >> 4;
    SampleRecord sample =
        PlainSample(length, std::min<uint8_t>(in.U8At(35), 64), FinetuneRateTable[finetune * 16 + 128]);
    const uint32_t loopStart = in.U32At(26), loopEnd = in.U32At(30);
    SetLoop(sample, loopEnd > loopStart + 2 && loopStart < length, 1, loopStart, std::min(loopEnd, length));
    if (!PlaceOneSampleInstrument(player, i, record, sample)) return false;
  }
  SeekModule(player, layout.ordersAt);
  ReadModule(player, kScratch, kMtmOrderEntries);
  ReadMtmOrders(player.song, ByteReader(player.loader.header), ScratchReader(player, kMtmOrderEntries));
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

// Reads the tracks pattern p plays into the scratch buffer, channel c's at c x 192; a channel
// without a track gets none. A track number beyond those stored makes the file inconsistent.
std::array<bool, kMaxChannels> ReadMtmPatternTracks(Player& player, const MtmLayout& layout, unsigned p) {
  std::array<bool, kMaxChannels> present{};
  SeekModule(player, layout.sequenceAt + kMtmSequenceBytes * p);
  std::array<uint16_t, kMaxChannels> tracks{};
  ReadModule(player, kScratch, kMtmSequenceBytes);
  const ByteReader sequence = ScratchReader(player, kMtmSequenceBytes);
  for (unsigned c = 0; c < kMaxChannels; ++c) tracks[c] = sequence.U16At(2 * c);
  for (unsigned c = 0; c < player.song.fileChannelCount; ++c) {
    if (tracks[c] == 0) continue;
    if (tracks[c] > layout.tracks) {
      MarkReadFailure(player);
      continue;
    }
    SeekModule(player, layout.tracksAt + kMtmTrackBytes * (tracks[c] - 1u));
    ReadModule(player, {kScratch.segment, static_cast<uint16_t>(kMtmTrackBytes * c)}, kMtmTrackBytes);
    present[c] = true;
  }
  return present;
}

bool LoadMtmPatterns(Player& player, const MtmLayout& layout) {
  Song& song = player.song;
  song.channelCount = 0;
  if (!BeginPatternStore(player)) return false;
  for (unsigned p = 0; p < song.patternCount; ++p) {
    if (p >= layout.patterns) {
      song.patterns[p] = FarPointer{};  // named by the orders, not stored: empty rows
      continue;
    }
    const std::array<bool, kMaxChannels> present = ReadMtmPatternTracks(player, layout, p);
    const ByteReader data = ScratchReader(player, kMtmTrackBytes * kMaxChannels);
    if (!StartPattern(player, p)) return false;
    for (unsigned row = 0; row < layout.rows; ++row) {
      for (unsigned c = 0; c < song.fileChannelCount; ++c) {
        if (!present[c]) continue;
        const size_t at = kMtmTrackBytes * c + 3 * row;
        song.rowBuffer[c] = ConvertMtmCell(data.U8At(at), data.U8At(at + 1), data.U8At(at + 2));
      }
      if (!AppendRow(player)) return false;
    }
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

bool IsMtm(const ByteReader& header, uint16_t headerBytes) {
  const unsigned channels = header.U8At(kMtmChannels), rows = header.U8At(kMtmRowsPerTrack);
  return headerBytes >= kMtmSampleHeaders && header.U8At(0) == 'M' && header.U8At(1) == 'T' &&
         header.U8At(2) == 'M' && channels >= 1 && channels <= kMaxChannels && rows >= 1 &&
         rows <= kMtmTrackRows && header.U8At(kMtmLastOrder) < kMtmOrderEntries;
}

void LoadMtm(Player& player, uint16_t) {
  const ByteReader header(player.loader.header);
  MtmLayout layout = MtmLayoutOf(header);
  if (layout.samples > kMaxInstruments) return RefuseBeyondLimits(player);
  SetMtmSongValues(player.song, header, layout);
  ResetCard(player);
  if (!LoadMtmInstruments(player, layout)) return;
  if (!LoadMtmPatterns(player, layout)) return;
  ResetCard(player);
  SeekModule(player, layout.sampleDataAt);
  LoadSamplesInFileOrder(player, layout.fileLengths, SampleCoding::kUnsigned);
}

}  // namespace zorvan::player
