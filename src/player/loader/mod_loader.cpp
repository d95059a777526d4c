#include <algorithm>

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/mod_cells.h"
#include "player/loader/module_file.h"
#include "player/loader/row_packer.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// MOD header layout, offsets from the module's start; words are big-endian.
constexpr size_t kModSampleHeaders = 20;
constexpr size_t kModSampleHeaderBytes = 30;
constexpr size_t kModSongLength = 950;
constexpr size_t kModRestart = 951;
constexpr size_t kModOrders = 952;
constexpr size_t kModOrderEntries = 128;
constexpr uint32_t kModPatternData = 1084;
constexpr unsigned kModSamples = 31;
constexpr unsigned kModRows = 64;
constexpr unsigned kModPatternsPerRead = 7;  // 7 x 64 rows x 32 channels x 4 bytes fit 64 KB
// Samples longer than the scratch buffer are read and uploaded in pieces of this size.
constexpr uint32_t kModSamplePiece = 0x8000;

void SetModSongValues(Player& player, const ByteReader& header, uint8_t channels) {
  Song& song = player.song;
  song.maxPeriod = 27392;
  song.minPeriod = 4;
  song.initialGlobalVolume = 64;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.panningEnabled = 1;
  song.fastVolumeSlides = 0;
  song.linearFrequencies = 0;
  song.portaKeepsSample = 0;
  song.tempoMode = 0;
  song.offsetPastEndStops = 1;
  song.fileChannelCount = channels;
  ClearCardUsage(song);
  SetTitle(song, header, 0, 20);
  song.patternLastRow.fill(kModRows - 1);
  SetLrrlPanning(song);
  song.songLength = header.U8At(kModSongLength);
  const uint8_t restart = header.U8At(kModRestart);
  song.restartOrder = restart >= 120 ? 0 : restart;
  unsigned highest = 0;
  for (size_t i = 0; i < kModOrderEntries; ++i) {
    song.orders[i] = header.U8At(kModOrders + i);
    highest = std::max<unsigned>(highest, song.orders[i]);
  }
  song.patternCount = static_cast<uint16_t>(highest + 1);
}

// Reads one sample's data (`fileBytes` from the file position) and uploads the bytes that play,
// at the rate the card fit gives it. What a cut file lacks plays as silence.
void LoadModSampleData(Player& player, unsigned instrument, const SampleRecord& sample, uint32_t fileBytes) {
  const bool placed = sample.cardStart != kNoCardPlace;
  const uint8_t halvings = player.notes.RateHalvings(instrument, 0);
  const uint32_t played = player.notes.Of(instrument, 0).length;  // as the file gives it
  const uint32_t pieceBytes = fileBytes <= 0xFFFF ? fileBytes : kModSamplePiece;
  BeginSampleData(player, instrument, 0);
  for (uint32_t done = 0; done < fileBytes; done += pieceBytes) {
    const uint32_t piece = std::min(pieceBytes, fileBytes - done);
    ReadSampleData(player, kScratch, static_cast<uint16_t>(piece));
    const uint32_t share = played > done ? std::min(piece, played - done) : 0;
    const uint32_t points = HalveRate(ScratchBytes(player, share), halvings, false);
    if (placed && points > 0)
      UploadSample(player, sample.cardStart + (done >> halvings), static_cast<uint16_t>(points), false, false);
  }
  EndSampleData(player);
}

bool LoadModSamples(Player& player, const ByteReader& header) {
  Song& song = player.song;
  song.instrumentCount = kModSamples;
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < kModSamples; ++i) {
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
    sample.loopStart = 2u * header.U16BeAt(at + 26);
    const uint32_t loopLength = 2u * header.U16BeAt(at + 28);
    if (loopLength > 2) {
      sample.loopMode = 1;
      sample.length = std::min(sample.loopStart + loopLength, sample.storedLength);
    } else {
      sample.length = sample.storedLength;
    }
    PlaceSample(player, i, 0, sample);
    WriteSample(player.platform.Memory(), sampleAt, sample);
    LoadModSampleData(player, i, sample, 2 * words);
    FinishInstrument(player, kInstrumentRecordBytes + kSampleRecordBytes);
  }
  ShrinkStore(player, player.loader.instrumentStore, song.instrumentBytes);
  return true;
}

bool LoadModPatterns(Player& player) {
  Song& song = player.song;
  const unsigned channels = song.fileChannelCount;
  const uint32_t patternBytes = kModRows * channels * 4;
  song.channelCount = 0;
  SeekModule(player, kModPatternData);
  if (!BeginPatternStore(player)) return false;
  for (unsigned first = 0; first < song.patternCount; first += kModPatternsPerRead) {
    const unsigned group = std::min<unsigned>(kModPatternsPerRead, song.patternCount - first);
    ReadModule(player, kScratch, static_cast<uint16_t>(group * patternBytes));
    ByteReader data = ScratchReader(player, group * patternBytes);
    for (unsigned p = first; p < first + group; ++p) {
      if (!StartPattern(player, p)) return false;
      for (unsigned row = 0; row < kModRows; ++row) {
        for (unsigned c = 0; c < channels; ++c) {
          const uint8_t b0 = data.U8(), b1 = data.U8(), b2 = data.U8(), b3 = data.U8();
          song.rowBuffer[c] = ConvertModCell(b0, b1, b2, b3);
        }
        if (!AppendRow(player)) return false;
      }
    }
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

void LoadMod(Player& player, uint8_t fileChannels) {
  const ByteReader header(player.loader.header);
  Song& song = player.song;
  if (header.U8At(kModSongLength) > kModOrderEntries) return RefuseBeyondLimits(player);
  SetModSongValues(player, header, fileChannels);
  ResetCard(player);
  SeekModule(player, kModPatternData + uint32_t{song.patternCount} * kModRows * 4 * fileChannels);
  if (!LoadModSamples(player, header)) return;
  if (!LoadModPatterns(player)) return;
  ResetCard(player);
}

}  // namespace zorvan::player
