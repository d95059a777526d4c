#include "player/loader/loaders.h"

#include <algorithm>

#include "player/gus/card_fit.h"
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

void SetAmigaPeriodRules(Song& song) {
  song.maxPeriod = 27392;
  song.minPeriod = 4;
  song.panningEnabled = 1;
  song.fastVolumeSlides = 0;
  song.linearFrequencies = 0;
  song.portaKeepsSample = 0;
  song.tempoMode = 0;
}

void SetLrrlPanning(Song& song) {
  static constexpr uint8_t kLrrl[4] = {kPanLeft, kPanRight, kPanRight, kPanLeft};
  for (size_t c = 0; c < song.defaultChannelPanning.size(); ++c) song.defaultChannelPanning[c] = kLrrl[c % 4];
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

uint8_t RelativeNote(int8_t semitones) {
  const int octave = (semitones >= 0 ? semitones : semitones - 11) / 12;
  const int semitone = semitones - 12 * octave;
  return static_cast<uint8_t>(16 * octave + semitone);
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
  const uint32_t bytes = InstrumentStoreBytes(record.kind, record.sampleCount, record.wideKeys);
  if (at + bytes > loader.instrumentLimit) {
    loader.result = PlayerError::kOutOfMemory;
    return 0;
  }
  machine::AddressSpace& memory = player.platform.Memory();
  WriteInstrument(memory, at, record);
  if (envelope != nullptr && record.kind != kInstrumentSingleSample && record.sampleCount > 0)
    WriteEnvelopeBlock(memory, EnvelopeBlockAddress(at), *envelope);
  return SampleRecordAddress(memory, at, 0);
}

void FinishInstrument(Player& player, uint32_t bytes) {
  player.loader.instrumentWrite += bytes;
  player.song.instrumentBytes += bytes;
}

bool PlaceOneSampleInstrument(Player& player, unsigned index, const InstrumentRecord& record,
                              const SampleRecord& sample) {
  const uint32_t sampleAt = PlaceInstrument(player, index, record, nullptr);
  if (sampleAt == 0) return false;
  if (record.sampleCount == 1) WriteSample(player.platform.Memory(), sampleAt, sample);
  FinishInstrument(player, InstrumentStoreBytes(0, record.sampleCount));
  return true;
}

SampleRecord PlainSample(uint32_t storedLength, uint8_t volume, uint32_t rateHz) {
  SampleRecord sample;
  sample.panning = 0x80;
  sample.storedLength = storedLength;
  sample.volume = volume;
  sample.periodScale = PeriodScaleFromRate(rateHz);
  return sample;
}

void SetLoop(SampleRecord& sample, bool looped, uint8_t mode, uint32_t loopStart, uint32_t loopEnd) {
  sample.loopMode = looped ? mode : 0;
  sample.loopStart = looped ? loopStart : 0;
  sample.length = looped ? loopEnd : sample.storedLength;
}

void LoadSamplePoints(Player& player, unsigned instrument, const SampleRecord& sample, uint32_t fileBytes,
                      SampleCoding coding) {
  // Samples longer than the scratch buffer are read and uploaded in pieces of this size.
  constexpr uint32_t kPiece = 0x8000;
  const bool placed = sample.cardStart != kNoCardPlace;
  const bool unsignedData = coding == SampleCoding::kUnsigned;
  const uint8_t halvings = player.notes.RateHalvings(instrument, 0);
  SampleNote& note = player.notes.Of(instrument, 0);
  const uint32_t played = note.length;  // as the file gives it
  const uint32_t pieceBytes = fileBytes <= 0xFFFF ? fileBytes : kPiece;
  uint8_t value = 0;  // the running sum of deltas
  bool fileEnded = false;
  BeginSampleData(player, instrument, 0);
  for (uint32_t done = 0; done < fileBytes; done += pieceBytes) {
    const uint32_t piece = std::min(pieceBytes, fileBytes - done);
    const std::span<uint8_t> bytes = ScratchBytes(player, piece);
    uint16_t arrived = 0;
    if (!fileEnded) {
      arrived = ReadSampleData(player, kScratch, static_cast<uint16_t>(piece));
      fileEnded = arrived < piece;
    } else if (placed && played > done) {
      // Once the file has ended nothing more is read: what of the sample plays is silence.
      note.missingBytes += piece;
    } else {
      note.missingBytes += fileBytes - done;
      break;
    }
    if (coding == SampleCoding::kSignedDeltas)
      for (uint8_t& byte : bytes.first(arrived)) byte = value = static_cast<uint8_t>(value + byte);
    // Silence for what did not arrive: 80h in unsigned data, 0 otherwise.
    std::fill(bytes.begin() + arrived, bytes.end(), unsignedData ? uint8_t{0x80} : uint8_t{0});
    const uint32_t share = played > done ? std::min(piece, played - done) : 0;
    const uint32_t points = HalveRate(ScratchBytes(player, share), halvings, unsignedData);
    if (placed && points > 0)
      UploadSample(player, sample.cardStart + (done >> halvings), static_cast<uint16_t>(points), false,
                   unsignedData);
  }
  EndSampleData(player);
}

void LoadSamplesInFileOrder(Player& player, std::span<const uint32_t> fileBytes, SampleCoding coding) {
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
    PlaceSample(player, i, 0, sample);
    WriteSample(memory, sampleAt, sample);
    LoadSamplePoints(player, i, sample, fileBytes[i], coding);
  }
  uint16_t segment = hold.segment;
  ReleaseStore(player, segment);
}

void LoadSamplesAt(Player& player, std::span<const uint32_t> dataAt, SampleCoding coding) {
  // The scratch buffer must lie in memory the player holds while data passes through it.
  const StoreBlock hold = BeginStore(player);
  if (hold.segment == 0) return;
  machine::AddressSpace& memory = player.platform.Memory();
  for (unsigned i = 0; i < player.song.instrumentCount && i < dataAt.size(); ++i) {
    const uint32_t at = player.song.instruments[i].Linear();
    if (ReadInstrument(memory, at).sampleCount == 0) continue;
    const uint32_t sampleAt = SampleRecordAddress(memory, at, 0);
    SampleRecord sample = ReadSample(memory, sampleAt);
    const uint32_t fileBytes = sample.storedLength;  // before the card fit changes it
    PlaceSample(player, i, 0, sample);
    WriteSample(memory, sampleAt, sample);
    SeekModule(player, dataAt[i]);
    LoadSamplePoints(player, i, sample, fileBytes, coding);
  }
  uint16_t segment = hold.segment;
  ReleaseStore(player, segment);
}

}  // namespace zorvan::player
