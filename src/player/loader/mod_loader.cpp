#include <algorithm>
#include <array>
#include <string_view>

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/mod_cells.h"
#include "player/loader/mod_variants.h"
#include "player/loader/module_file.h"
#include "player/loader/row_packer.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// MOD header layout, offsets from the module's start (the rest is the variant's, ModVariant);
// words are big-endian.
constexpr size_t kModSampleHeaders = 20;
constexpr size_t kModSampleHeaderBytes = 30;
constexpr size_t kModOrderEntries = 128;
constexpr unsigned kModRows = 64;
constexpr unsigned kModPatternsPerRead = 7;  // 7 x 64 rows x 32 channels x 4 bytes fit 64 KB

// The variant's name for zorvan-play: the tag as it stands, or the tag-less kind.
void SetModVariantName(Song& song, const ByteReader& header, const ModVariant& variant) {
  if (variant.samples != 31) return SetVariant(song, "15 samples");
  std::array<char, 4> tag{};
  for (size_t i = 0; i < tag.size(); ++i) tag[i] = static_cast<char>(header.U8At(1080 + i));
  SetVariant(song, std::string_view(tag.data(), tag.size()));
}

void SetModSongValues(Player& player, const ByteReader& header, const ModVariant& variant) {
  Song& song = player.song;
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.offsetPastEndStops = 1;
  song.fileChannelCount = variant.channels;
  ClearCardUsage(song);
  SetModVariantName(song, header, variant);
  SetTitle(song, header, 0, 20);
  song.patternLastRow.fill(kModRows - 1);
  SetLrrlPanning(song);
  song.songLength = header.U8At(variant.SongLengthAt());
  const uint8_t restart = header.U8At(variant.SongLengthAt() + 1);
  song.restartOrder = restart >= 120 ? 0 : restart;
  unsigned highest = 0;
  for (size_t i = 0; i < kModOrderEntries; ++i) {
    const uint8_t order = header.U8At(variant.OrdersAt() + i);
    // Paired patterns: the orders name 4-channel halves, two to an 8-channel pattern.
    song.orders[i] = variant.pairedPatterns ? order / 2 : order;
    highest = std::max<unsigned>(highest, song.orders[i]);
  }
  song.patternCount = static_cast<uint16_t>(highest + 1);
}

// The loop start in words. The first 15-sample trackers counted it in bytes: a loop that ends
// past the sample in words but within it in bytes is read that way.
uint32_t ModLoopStartWords(const ByteReader& header, size_t at, const ModVariant& variant) {
  const uint32_t words = header.U16BeAt(at + 22), start = header.U16BeAt(at + 26);
  const uint32_t loop = header.U16BeAt(at + 28);
  if (variant.samples == 15 && loop > 1 && start + loop > words && start / 2 + loop <= words)
    return start / 2;
  return start;
}

bool LoadModSamples(Player& player, const ByteReader& header, const ModVariant& variant) {
  Song& song = player.song;
  song.instrumentCount = variant.samples;
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < variant.samples; ++i) {
    const size_t at = kModSampleHeaders + kModSampleHeaderBytes * i;
    const uint32_t words = header.U16BeAt(at + 22);
    InstrumentRecord record;
    for (size_t k = 0; k < 22; ++k) record.name[k] = static_cast<char>(header.U8At(at + k));
    record.sampleCount = words > 2 ? 1 : 0;
    const uint32_t sampleAt = PlaceInstrument(player, i, record, nullptr);
    if (sampleAt == 0) return false;
    if (record.sampleCount == 0) {
      // A sample of 2 words or less is dropped; its bytes are passed over.
      ReadModule(player, kScratch, static_cast<uint16_t>(2 * words));
      FinishInstrument(player, kInstrumentRecordBytes);
      continue;
    }
    SampleRecord sample;
    sample.panning = 0x80;
    sample.storedLength = 2 * words;
    const int finetune = static_cast<int8_t>(header.U8At(at + 24) << 4) >> 4;
    sample.periodScale = PeriodScaleFromRate(FinetuneRateTable[finetune * 16 + 128]);
    sample.volume = header.U8At(at + 25);
    sample.loopStart = 2u * ModLoopStartWords(header, at, variant);
    const uint32_t loopLength = 2u * header.U16BeAt(at + 28);
    if (loopLength > 2) {
      sample.loopMode = 1;
      sample.length = std::min(sample.loopStart + loopLength, sample.storedLength);
    } else {
      sample.length = sample.storedLength;
    }
    PlaceSample(player, i, 0, sample);
    WriteSample(player.platform.Memory(), sampleAt, sample);
    LoadSamplePoints(player, i, sample, 2 * words, SampleCoding::kSigned);
    FinishInstrument(player, kInstrumentRecordBytes + kSampleRecordBytes);
  }
  ShrinkStore(player, player.loader.instrumentStore, song.instrumentBytes);
  return true;
}

// Byte offset of a cell within its pattern's bytes.
uint32_t ModCellAt(const ModVariant& variant, unsigned row, unsigned channel) {
  if (!variant.pairedPatterns) return (row * variant.channels + channel) * 4;
  return (channel / 4) * kModRows * 16 + (row * 4 + channel % 4) * 4;
}

bool LoadModPatterns(Player& player, const ModVariant& variant) {
  Song& song = player.song;
  const unsigned channels = song.fileChannelCount;
  const uint32_t patternBytes = kModRows * channels * 4;
  song.channelCount = 0;
  SeekModule(player, variant.PatternDataAt());
  if (!BeginPatternStore(player)) return false;
  for (unsigned first = 0; first < song.patternCount; first += kModPatternsPerRead) {
    const unsigned group = std::min<unsigned>(kModPatternsPerRead, song.patternCount - first);
    ReadModule(player, kScratch, static_cast<uint16_t>(group * patternBytes));
    const ByteReader data = ScratchReader(player, group * patternBytes);
    for (unsigned p = first; p < first + group; ++p) {
      if (!StartPattern(player, p)) return false;
      const uint32_t patternAt = (p - first) * patternBytes;
      for (unsigned row = 0; row < kModRows; ++row) {
        for (unsigned c = 0; c < channels; ++c) {
          const uint32_t at = patternAt + ModCellAt(variant, row, c);
          song.rowBuffer[c] =
              ConvertModCell(data.U8At(at), data.U8At(at + 1), data.U8At(at + 2), data.U8At(at + 3));
        }
        if (!AppendRow(player)) return false;
      }
    }
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

void LoadMod(Player& player, uint16_t) {
  const ByteReader header(player.loader.header);
  Song& song = player.song;
  const ModVariant variant = ModVariantOf(header);
  if (header.U8At(variant.SongLengthAt()) > kModOrderEntries) return RefuseBeyondLimits(player);
  SetModSongValues(player, header, variant);
  ResetCard(player);
  SeekModule(player, variant.PatternDataAt() + uint32_t{song.patternCount} * kModRows * 4 * variant.channels);
  if (!LoadModSamples(player, header, variant)) return;
  if (!LoadModPatterns(player, variant)) return;
  ResetCard(player);
}

}  // namespace zorvan::player
