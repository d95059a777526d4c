#include <algorithm>
#include <array>

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// Instrument header, offsets from its start.
constexpr size_t kXmInstrumentName = 4;
constexpr size_t kXmSampleCount = 27;
constexpr size_t kXmSampleHeaderSize = 29;
constexpr size_t kXmKeyMap = 33;
constexpr size_t kXmVolumeEnvelope = 129;
constexpr size_t kXmPanEnvelope = 177;
constexpr size_t kXmEnvelopeCounts = 225;
constexpr size_t kXmFadeout = 239;
// Bytes an instrument header needs for the fields it carries: up to the sample count, and with
// samples up to the fade-out.
constexpr uint32_t kXmHeaderWithoutSamples = 29;
constexpr uint32_t kXmHeaderWithSamples = 241;
// An XM instrument's key map names its samples in four bits.
constexpr unsigned kXmMaxSamples = 16;

constexpr uint32_t kPieceBytes = 0x10000;
constexpr uint16_t kHalfPiece = 0x8000;

// What the data phase needs of each sample of the instrument being loaded.
struct SampleData {
  uint32_t lengthAsRead = 0;  // file bytes
  uint32_t toUpload = 0;      // file bytes still to upload
  uint32_t nextAddress = 0;   // card address of the next upload
  uint8_t type = 0;           // 0 8-bit, 1 16-bit, 2 16-bit reduced to 8-bit
  uint8_t halvings = 0;       // the fitted rate: 1 / 2^halvings
  bool placed = false;
};

EnvelopeBlock ReadEnvelopeBlockFrom(const ByteReader& in) {
  EnvelopeBlock block;
  for (size_t k = 0; k < block.keyMap.size(); ++k)
    block.keyMap[k] = static_cast<uint8_t>(in.U8At(kXmKeyMap + 2 * k) + 16 * in.U8At(kXmKeyMap + 2 * k + 1));
  for (size_t j = 0; j < kEnvelopePoints; ++j) {
    block.volEnvX[j] = in.U16At(kXmVolumeEnvelope + 4 * j);
    block.volEnvY[j] = in.U8At(kXmVolumeEnvelope + 4 * j + 2);
    block.panEnvX[j] = in.U16At(kXmPanEnvelope + 4 * j);
    block.panEnvY[j] = in.U8At(kXmPanEnvelope + 4 * j + 2);
  }
  size_t at = kXmEnvelopeCounts;
  block.volEnvPointCount = in.U8At(at++);
  block.panEnvPointCount = in.U8At(at++);
  block.volEnvSustain = in.U8At(at++);
  block.volEnvLoopStart = in.U8At(at++);
  block.volEnvLoopEnd = in.U8At(at++);
  block.panEnvSustain = in.U8At(at++);
  block.panEnvLoopStart = in.U8At(at++);
  block.panEnvLoopEnd = in.U8At(at++);
  block.volEnvFlags = in.U8At(at++);
  block.panEnvFlags = in.U8At(at++);
  block.autoVibratoType = in.U8At(at++);
  block.autoVibratoSweep = in.U8At(at++);
  block.autoVibratoDepth = in.U8At(at++);
  block.autoVibratoRate = in.U8At(at++);
  block.fadeout = in.U16At(kXmFadeout);
  return block;
}

SampleRecord ReadSampleHeader(const ByteReader& in, SampleData& data) {
  SampleRecord sample;
  sample.storedLength = in.U32At(0);
  sample.loopStart = in.U32At(4);
  const uint32_t loopLength = in.U32At(8);
  sample.volume = in.U8At(12);
  const auto finetune = static_cast<int8_t>(in.U8At(13));
  const uint8_t type = in.U8At(14);
  sample.panning = in.U8At(15);
  sample.relativeNote = RelativeNote(static_cast<int8_t>(in.U8At(16)));
  for (size_t k = 0; k < 22; ++k) sample.name[k] = static_cast<char>(in.U8At(18 + k));
  sample.periodScale = PeriodScaleFromRate(FinetuneRateTable[finetune + 128]);
  sample.loopMode = loopLength == 0 ? 0 : type & 0x03;
  sample.is16Bit = (type >> 4) & 1;
  const uint64_t loopEnd = uint64_t{sample.loopStart} + loopLength;
  sample.length = (sample.loopMode != 0 && loopEnd <= sample.storedLength) ? static_cast<uint32_t>(loopEnd)
                                                                           : sample.storedLength;
  data.lengthAsRead = sample.storedLength;
  data.toUpload = sample.length;
  return sample;
}

// Decodes a piece of delta values in place (of which the file held `delivered` bytes: the rest is
// silence, not the last value held), reduces it for type 2 and to the fitted rate, and uploads
// its share.
void DecodeAndUpload(Player& player, SampleData& data, uint16_t& accumulator, uint32_t pieceBytes,
                     uint32_t delivered) {
  std::span<uint8_t> piece = ScratchBytes(player, pieceBytes);
  if (data.type == 0) {
    auto value = static_cast<uint8_t>(accumulator);
    for (uint8_t& byte : piece) byte = value = static_cast<uint8_t>(value + byte);
    accumulator = value;
  } else {
    for (size_t k = 0; k + 1 < piece.size(); k += 2) {
      accumulator = static_cast<uint16_t>(accumulator + (piece[k] | (piece[k + 1] << 8)));
      piece[k] = static_cast<uint8_t>(accumulator);
      piece[k + 1] = static_cast<uint8_t>(accumulator >> 8);
    }
    delivered &= ~1u;
  }
  for (uint8_t& byte : piece.subspan(std::min<size_t>(delivered, piece.size()))) byte = 0;
  if (data.type == 2)
    for (size_t k = 0; 2 * k + 1 < piece.size(); ++k) piece[k] = piece[2 * k + 1];
  uint32_t share = std::min(pieceBytes, data.toUpload);
  data.toUpload -= share;
  if (data.type == 2) share /= 2;
  share = HalveRate(piece.first(share), data.halvings, false);
  if (share == 0 || !data.placed) return;
  UploadSample(player, data.nextAddress, static_cast<uint16_t>(share), data.type == 1, false);
  data.nextAddress += share;
}

// Reads one piece of sample data into the scratch buffer, a full one in two halves (one read
// moves less than 64 KB); returns the bytes the file held.
uint32_t ReadPiece(Player& player, uint32_t pieceBytes) {
  if (pieceBytes < kPieceBytes) return ReadSampleData(player, kScratch, static_cast<uint16_t>(pieceBytes));
  const uint32_t first = ReadSampleData(player, kScratch, kHalfPiece);
  return first + ReadSampleData(player, {kScratch.segment, kHalfPiece}, kHalfPiece);
}

// Reads, decodes and uploads one sample's data. Once the file has ended (`fileEnded` on entry, or
// inside this sample) nothing more is read: what of the sample plays is written as silence and
// the rest counts as missing. Returns whether the file has ended.
bool LoadSampleData(Player& player, unsigned instrument, unsigned slot, SampleData& data, bool fileEnded) {
  BeginSampleData(player, instrument, slot);
  SampleNote& note = player.notes.Of(instrument, slot);
  uint16_t accumulator = 0;
  for (uint32_t done = 0; done < data.lengthAsRead;) {
    const uint32_t pieceBytes = std::min(kPieceBytes, data.lengthAsRead - done);
    uint32_t delivered = 0;
    if (!fileEnded) {
      delivered = ReadPiece(player, pieceBytes);
      fileEnded = delivered < pieceBytes;
    } else if (data.placed && data.toUpload > 0) {
      note.missingBytes += pieceBytes;
    } else {
      note.missingBytes += data.lengthAsRead - done;
      break;
    }
    DecodeAndUpload(player, data, accumulator, pieceBytes, delivered);
    done += pieceBytes;
  }
  EndSampleData(player);
  return fileEnded;
}

// One instrument; false when the load must end.
bool LoadXmInstrument(Player& player, unsigned index) {
  const uint32_t headerSize = ReadSizedBlock(player);
  const ByteReader in = ScratchReader(player, kXmHeaderWithSamples);
  InstrumentRecord record;
  record.kind = 1;
  for (size_t k = 0; k < 22; ++k) record.name[k] = static_cast<char>(in.U8At(kXmInstrumentName + k));
  record.sampleCount = static_cast<uint8_t>(in.U16At(kXmSampleCount));
  const uint32_t needed = record.sampleCount > 0 ? kXmHeaderWithSamples : kXmHeaderWithoutSamples;
  if (headerSize < needed || record.sampleCount > kXmMaxSamples) {
    RefuseBeyondLimits(player);
    return false;
  }
  const uint16_t sampleHeaderSize = in.U16At(kXmSampleHeaderSize);
  const EnvelopeBlock envelope = ReadEnvelopeBlockFrom(in);
  const uint32_t firstSample = PlaceInstrument(player, index, record, &envelope);
  if (firstSample == 0) return false;

  std::array<SampleData, kXmMaxSamples> samples{};
  machine::AddressSpace& memory = player.platform.Memory();
  for (unsigned s = 0; s < record.sampleCount; ++s) {
    ReadModule(player, kScratch, sampleHeaderSize);
    SampleRecord sample = ReadSampleHeader(ScratchReader(player, sampleHeaderSize), samples[s]);
    PlaceSample(player, index, s, sample);
    samples[s].type = sample.is16Bit;
    samples[s].halvings = player.notes.RateHalvings(index, s);
    samples[s].placed = sample.cardStart != kNoCardPlace;
    samples[s].nextAddress = sample.cardStart;
    WriteSample(memory, firstSample + kSampleRecordBytes * s, sample);
  }
  // Once the file has ended, the instrument's other samples play as silence too.
  bool fileEnded = false;
  for (unsigned s = 0; s < record.sampleCount; ++s)
    fileEnded = LoadSampleData(player, index, s, samples[s], fileEnded);
  FinishInstrument(player, InstrumentStoreBytes(record.kind, record.sampleCount));
  return !fileEnded;
}

// The instruments from `first` on, of which a file cut inside sample data holds nothing: they are
// there, without samples, so their notes are silent.
void PlaceLostInstruments(Player& player, unsigned first) {
  InstrumentRecord record;
  record.kind = 1;
  for (unsigned i = first; i < player.song.instrumentCount; ++i) {
    if (PlaceInstrument(player, i, record, nullptr) == 0) return;
    FinishInstrument(player, InstrumentStoreBytes(record.kind, 0));
    ++player.notes.lostInstruments;
  }
}

}  // namespace

void LoadXmInstruments(Player& player) {
  if (player.song.instrumentCount == 0) return;
  if (!BeginInstrumentStore(player)) return;
  for (unsigned i = 0; i < player.song.instrumentCount; ++i) {
    if (LoadXmInstrument(player, i)) continue;
    // Ended (out of memory, beyond the model), or cut in the song's structure: the load fails.
    if (LoadEnded(player) || player.notes.cutOutsideSampleData) return;
    PlaceLostInstruments(player, i + 1);
    break;
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
}

}  // namespace zorvan::player
