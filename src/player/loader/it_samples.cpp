#include <algorithm>
#include <vector>

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/loader/it_loader.h"
#include "player/loader/it_sample_codec.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// Sample header, offsets from its start.
constexpr uint16_t kItSampleHeaderBytes = 80;
constexpr size_t kGlobalVolume = 17, kFlags = 18, kVolume = 19, kName = 20, kConvert = 46, kPan = 47,
                 kLength = 48, kLoopBegin = 52, kLoopEnd = 56, kRate = 60, kSustainBegin = 64,
                 kSustainEnd = 68, kDataOffset = 72, kVibratoSpeed = 76, kVibratoDepth = 77,
                 kVibratoRate = 78, kVibratoType = 79;
constexpr uint8_t kHasData = 0x01, kWide = 0x02, kCompressed = 0x08, kLoop = 0x10, kSustainLoop = 0x20,
                  kPingPong = 0x40, kPingPongSustain = 0x80;
constexpr uint8_t kConvertSigned = 0x01, kConvertDelta = 0x04;  // delta + compressed = IT 2.15
// More frames than the card could ever hold are not read.
constexpr uint32_t kMaxFrames = 0x200000;

// The sample's loop in its record: the bytes that play end at the loop's end. The sustain loop
// lies within them, or is none.
void SetLoops(ItSample& sample, const ByteReader& in, uint32_t frames, unsigned bytesPerFrame) {
  SampleRecord& r = sample.record;
  const uint8_t flags = in.U8At(kFlags);
  const uint32_t begin = in.U32At(kLoopBegin);
  const uint32_t end = std::min(in.U32At(kLoopEnd), frames);
  r.loopMode = 0;
  if ((flags & kLoop) && begin < end) {
    r.loopMode = (flags & kPingPong) ? 2 : 1;
    r.loopStart = begin * bytesPerFrame;
    r.length = end * bytesPerFrame;
  }
  const uint32_t sustainBegin = in.U32At(kSustainBegin);
  const uint32_t sustainEnd = std::min(in.U32At(kSustainEnd), r.length / bytesPerFrame);
  if ((flags & kSustainLoop) && sustainBegin < sustainEnd)
    sample.sustain = {sustainBegin, sustainEnd, static_cast<uint8_t>((flags & kPingPongSustain) ? 2 : 1)};
}

ItSample ReadItSampleHeader(const ByteReader& in) {
  ItSample sample;
  ItSampleData& data = sample.data;
  SampleRecord& r = sample.record;
  for (size_t k = 0; k + 1 < r.name.size(); ++k) r.name[k] = static_cast<char>(in.U8At(kName + k));
  const uint8_t flags = in.U8At(kFlags);
  const unsigned bytesPerFrame = (flags & kWide) ? 2 : 1;
  const uint32_t frames = (flags & kHasData) ? std::min(in.U32At(kLength), kMaxFrames) : 0;
  r.is16Bit = (flags & kWide) ? 1 : 0;
  r.storedLength = frames * bytesPerFrame;
  r.length = r.storedLength;
  SetLoops(sample, in, frames, bytesPerFrame);
  r.volume = std::min<uint8_t>(in.U8At(kVolume), 64);
  const uint8_t pan = in.U8At(kPan);
  sample.panSet = pan & 0x80;
  r.panning = static_cast<uint8_t>(std::min(255, (pan & 0x7F) * 4));
  if (!sample.panSet) r.panning = 0x80;
  r.periodScale = PeriodScaleFromRate(in.U32At(kRate));
  sample.globalVolume = std::min<uint8_t>(in.U8At(kGlobalVolume), 64);
  sample.vibratoSpeed = in.U8At(kVibratoSpeed);
  sample.vibratoDepth = in.U8At(kVibratoDepth);
  sample.vibratoRate = in.U8At(kVibratoRate);
  sample.vibratoType = in.U8At(kVibratoType);
  data.offset = in.U32At(kDataOffset);
  data.frames = r.length / bytesPerFrame;
  data.flags = flags;
  data.convert = in.U8At(kConvert);
  return sample;
}

// Where the next piece of a sample goes on the card, and how it is reduced on the way.
struct Upload {
  bool placed = false;
  uint32_t address = 0;
  uint8_t type = 0;  // the record's is16Bit
  uint8_t halvings = 0;
  bool invert = false;  // unsigned data
};

// What the file did not hold, from byte `from` of the piece on: silence.
void Silence(std::span<uint8_t> piece, size_t from, bool wide, bool unsignedData) {
  for (size_t k = from; k < piece.size(); ++k)
    piece[k] = unsignedData && (!wide || k % 2 == 1) ? uint8_t{0x80} : uint8_t{0};
}

// Sends `frames` frames from the scratch buffer's start (two bytes each when the file's are
// 16-bit) to the card, keeping the high bytes alone for a sample reduced to 8 bits and one point
// of every 2^halvings when its rate is halved.
void SendPiece(Player& player, Upload& upload, uint32_t frames) {
  uint32_t bytes = upload.type == 1 ? 2 * frames : frames;
  if (upload.type == 2) {
    std::span<uint8_t> piece = ScratchBytes(player, 2 * frames);
    for (uint32_t k = 0; k < frames; ++k) piece[k] = piece[2 * k + 1];
  }
  if (upload.type != 1) bytes = HalveRate(ScratchBytes(player, bytes), upload.halvings, upload.invert);
  if (bytes == 0 || !upload.placed) return;
  UploadSample(player, upload.address, static_cast<uint16_t>(bytes), upload.type == 1, upload.invert);
  upload.address += bytes;
}

// Plain data in pieces of a compressed block's size; deltas when the file stores them so.
void UploadPlain(Player& player, const ItSampleData& data, Upload& upload) {
  const bool wide = data.flags & kWide;
  const uint32_t pieceFrames = wide ? kItBlockSamples16 : kItBlockSamples8;
  uint16_t accumulator = 0;
  for (uint32_t done = 0; done < data.frames;) {
    const uint32_t frames = std::min(pieceFrames, data.frames - done);
    const auto bytes = static_cast<uint16_t>(wide ? 2 * frames : frames);
    const uint16_t arrived = ReadSampleData(player, kScratch, bytes);
    const std::span<uint8_t> piece = ScratchBytes(player, bytes);
    const uint32_t whole = wide ? arrived / 2u : arrived;  // frames that arrived whole
    if (data.convert & kConvertDelta) {
      for (uint32_t k = 0; k < whole; ++k) {
        const uint16_t value = wide ? uint16_t(piece[2 * k] | (piece[2 * k + 1] << 8)) : piece[k];
        accumulator = static_cast<uint16_t>(accumulator + value);
        piece[wide ? 2 * k : k] = static_cast<uint8_t>(accumulator);
        if (wide) piece[2 * k + 1] = static_cast<uint8_t>(accumulator >> 8);
      }
    }
    Silence(piece, wide ? 2 * whole : whole, wide, upload.invert);
    SendPiece(player, upload, frames);
    done += frames;
    if (arrived < bytes && !upload.placed) {
      // The file has ended and nothing of the sample goes to the card: the rest is missing too.
      player.notes.Of(player.notes.instrument, player.notes.sample).missingBytes +=
          (data.frames - done) * (wide ? 2 : 1);
      return;
    }
  }
}

// Compressed blocks; past the file's end the rest of the sample is silence, and each block that is
// not there counts as missing the bytes it decodes to (its size in the file is not known). False
// when a block that arrived whole is broken: the file is inconsistent, not cut.
bool UploadCompressed(Player& player, const ItSampleData& data, Upload& upload) {
  const bool wide = data.flags & kWide;
  const uint32_t blockFrames = wide ? kItBlockSamples16 : kItBlockSamples8;
  SampleNote& note = player.notes.Of(player.notes.instrument, player.notes.sample);
  std::vector<uint8_t> stream;
  bool ended = false, intact = true;
  for (uint32_t done = 0; done < data.frames;) {
    const uint32_t frames = std::min(blockFrames, data.frames - done);
    const uint32_t outBytes = wide ? 2 * frames : frames;
    stream.clear();
    if (ended) {
      note.missingBytes += outBytes;
      if (!upload.placed) {
        done += frames;
        continue;
      }
    } else if (ReadSampleData(player, kScratch, 2) < 2) {
      ended = true;
    } else {
      const uint16_t blockBytes = ScratchReader(player, 2).U16At(0);
      const uint16_t arrived = ReadSampleData(player, kScratch, blockBytes);
      const std::span<uint8_t> read = ScratchBytes(player, arrived);
      stream.assign(read.begin(), read.end());
      ended = arrived < blockBytes;
    }
    const std::span<uint8_t> out = ScratchBytes(player, outBytes);
    std::fill(out.begin(), out.end(), uint8_t{0});
    const ItBlockResult block = DecodeItBlock(stream, wide, data.convert & kConvertDelta, out);
    intact = intact && (ended || block.intact);
    SendPiece(player, upload, frames);
    done += frames;
  }
  return intact;
}

// Reads and uploads the data of a sample placed for slot `slot` of `instrument`; false when its
// compressed data are broken.
bool UploadItSample(Player& player, const ItSample& sample, unsigned instrument, unsigned slot) {
  const ItSampleData& data = sample.data;
  if (data.frames == 0) return true;
  BeginSampleData(player, instrument, slot);
  SeekModule(player, data.offset);
  // Compressed data decodes to signed values whatever the header says.
  const bool compressed = data.flags & kCompressed;
  const SampleRecord& record = sample.record;
  Upload upload{HasCardPlace(record), record.cardStart, record.is16Bit,
                player.notes.RateHalvings(instrument, slot), !compressed && !(data.convert & kConvertSigned)};
  bool intact = true;
  if (compressed) {
    intact = UploadCompressed(player, data, upload);
  } else {
    UploadPlain(player, data, upload);
  }
  EndSampleData(player);
  return intact;
}

}  // namespace

void ReadItSampleHeaders(Player& player, const ItTables& tables, std::vector<ItSample>& samples) {
  samples.resize(tables.sampleOffsets.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    SeekModule(player, tables.sampleOffsets[i]);
    ReadModule(player, kScratch, kItSampleHeaderBytes);
    samples[i] = ReadItSampleHeader(ScratchReader(player, kItSampleHeaderBytes));
  }
}

bool PlaceItSample(Player& player, std::vector<ItSample>& samples, unsigned index, unsigned instrument,
                   unsigned slot) {
  ItSample& sample = samples[index];
  LoadNotes& notes = player.notes;
  if (sample.placed) {
    // The notes stay with the slot that placed it (what the file lacks is counted there once);
    // this one shares its place and its fit.
    SampleNote& shared = notes.Of(instrument, slot);
    shared = notes.Of(sample.homeInstrument, sample.homeSlot);
    shared.seen = 0;
    shared.missingBytes = 0;
    return true;
  }
  sample.placed = true;
  sample.homeInstrument = static_cast<uint8_t>(instrument);
  sample.homeSlot = static_cast<uint8_t>(slot);
  PlaceSample(player, instrument, slot, sample.record);
  if (UploadItSample(player, sample, instrument, slot)) return !LoadEnded(player);
  MarkReadFailure(player);  // outside the sample data: a broken stream is no cut
  return false;
}

}  // namespace zorvan::player
