#include "player/loader/loaders.h"

#include <algorithm>

#include "player/gus/card_memory.h"
#include "player/loader/module_file.h"
#include "player/loader/row_packer.h"
#include "player/player.h"

namespace zorvan::player {

bool LoadEnded(const Player& player) {
  const PlayerError result = player.loader.result;
  return result != PlayerError::kOk && result != PlayerError::kFileReadError;
}

void RefuseBeyondLimits(Player& player) {
  if (player.loader.result == PlayerError::kOk) player.loader.result = PlayerError::kUnknownFormat;
}

void SetLrrlPanning(Song& song) {
  static constexpr uint8_t kLrrl[4] = {kPanLeft, kPanRight, kPanRight, kPanLeft};
  for (size_t c = 0; c < song.defaultChannelPanning.size(); ++c)
    song.defaultChannelPanning[c] = kLrrl[c % 4];
}

void SetTitle(Song& song, const ByteReader& header, size_t at, size_t count) {
  song.title.fill('\0');
  for (size_t i = 0; i < count && i + 1 < song.title.size(); ++i)
    song.title[i] = static_cast<char>(header.U8At(at + i));
}

void SetVariant(Song& song, std::string_view text) {
  song.variant.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), song.variant.size() - 1), song.variant.begin());
}

void ClearCardUsage(Song& song) {
  song.BankUsage.fill(0);
  song.instrumentBytes = 0;
}

bool BeginPatternStore(Player& player) {
  const StoreBlock store = BeginStore(player);
  if (store.segment == 0) return false;
  player.loader.patternStore = store.segment;
  player.loader.patternWrite = uint32_t{store.segment} << 4;
  player.loader.patternLimit = store.limit;
  player.song.patternBytes = 0;
  ClearRowBuffer(player.song);
  return true;
}

bool StartPattern(Player& player, unsigned pattern) {
  player.song.patterns[pattern] = NormalisedPointer(player.loader.patternWrite);
  if (player.loader.patternWrite < player.loader.patternLimit) return true;
  player.loader.result = PlayerError::kOutOfMemory;
  return false;
}

bool AppendRow(Player& player) {
  if (player.loader.patternWrite + PackedRowBytes(player.song) > player.loader.patternLimit) {
    player.loader.result = PlayerError::kOutOfMemory;
    return false;
  }
  AppendPackedRow(player);
  return true;
}

void FinishPatternStore(Player& player) {
  ShrinkStore(player, player.loader.patternStore, player.song.patternBytes);
}

bool BeginInstrumentStore(Player& player) {
  const StoreBlock store = BeginStore(player);
  if (store.segment == 0) return false;
  player.loader.instrumentStore = store.segment;
  player.loader.instrumentWrite = uint32_t{store.segment} << 4;
  player.loader.instrumentLimit = store.limit;
  player.song.instrumentBytes = 0;
  return true;
}

uint32_t PlaceInstrument(Player& player, unsigned index, const InstrumentRecord& record,
                         const EnvelopeBlock* envelope) {
  LoaderState& loader = player.loader;
  const uint32_t at = loader.instrumentWrite;
  player.song.instruments[index] = NormalisedPointer(at);
  const uint32_t bytes = InstrumentStoreBytes(record.kind, record.sampleCount);
  if (at + bytes > loader.instrumentLimit) {
    loader.result = PlayerError::kOutOfMemory;
    return 0;
  }
  machine::AddressSpace& memory = player.platform.Memory();
  WriteInstrument(memory, at, record);
  if (envelope != nullptr && record.kind == 1 && record.sampleCount > 0)
    WriteEnvelopeBlock(memory, EnvelopeBlockAddress(at), *envelope);
  return SampleRecordAddress(memory, at, 0);
}

void FinishInstrument(Player& player, uint32_t bytes) {
  player.loader.instrumentWrite += bytes;
  player.song.instrumentBytes += bytes;
}

void LoadSamplesInFileOrder(Player& player, std::span<const uint32_t> fileBytes, bool invert) {
  // The scratch buffer must lie in memory the player holds while data passes through it.
  const StoreBlock hold = BeginStore(player);
  if (hold.segment == 0) return;
  machine::AddressSpace& memory = player.platform.Memory();
  for (unsigned i = 0; i < player.song.instrumentCount && i < fileBytes.size(); ++i) {
    const uint32_t at = player.song.instruments[i].Linear();
    if (ReadInstrument(memory, at).sampleCount == 0) {
      SkipModule(player, fileBytes[i]);
      continue;
    }
    const uint32_t sampleAt = SampleRecordAddress(memory, at, 0);
    SampleRecord sample = ReadSample(memory, sampleAt);
    AllocateSequential(player, sample);
    WriteSample(memory, sampleAt, sample);
    ReadSampleData(player, sample, invert);
  }
  uint16_t segment = hold.segment;
  ReleaseStore(player, segment);
}

void ReadSampleData(Player& player, const SampleRecord& sample, bool invert) {
  // Samples longer than the scratch buffer are read and uploaded in pieces of this size.
  constexpr uint32_t kPiece = 0x8000;
  const bool placed = sample.cardStart != kNoCardPlace;
  if (sample.storedLength <= 0xFFFF) {
    const auto count = static_cast<uint16_t>(sample.storedLength);
    if (ReadModule(player, kScratch, count) < count) return;
    if (placed && sample.length > 0)
      UploadSample(player, sample.cardStart, static_cast<uint16_t>(sample.length), false, invert);
    return;
  }
  for (uint32_t done = 0; done < sample.storedLength; done += kPiece) {
    const uint32_t piece = std::min(kPiece, sample.storedLength - done);
    if (ReadModule(player, kScratch, static_cast<uint16_t>(piece)) < piece) return;
    const uint32_t share = sample.length > done ? std::min(piece, sample.length - done) : 0;
    if (placed && share > 0)
      UploadSample(player, sample.cardStart + done, static_cast<uint16_t>(share), false, invert);
  }
}

}  // namespace zorvan::player
