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

// How a sample's data lies in the file.
struct ItSampleData {
  uint32_t offset = 0;
  uint32_t frames = 0;  // frames that play (the loop's end when it loops)
  uint8_t flags = 0;
  uint8_t convert = 0;
};

// The loop the card plays: the sample's loop, else its sustain loop (held the whole note).
void SetLoop(SampleRecord& r, const ByteReader& in, uint32_t frames, unsigned bytesPerFrame) {
  const uint8_t flags = in.U8At(kFlags);
  const bool loop = flags & kLoop;
  const uint32_t begin = in.U32At(loop ? kLoopBegin : kSustainBegin);
  const uint32_t end = std::min(in.U32At(loop ? kLoopEnd : kSustainEnd), frames);
  r.loopMode = 0;
  if ((flags & (kLoop | kSustainLoop)) == 0 || begin >= end) return;
  r.loopMode = (flags & (loop ? kPingPong : kPingPongSustain)) ? 2 : 1;
  r.loopStart = begin * bytesPerFrame;
  r.length = end * bytesPerFrame;
}

ItSample ReadItSampleHeader(const ByteReader& in, ItSampleData& data) {
  ItSample sample;
  SampleRecord& r = sample.record;
  for (size_t k = 0; k + 1 < r.name.size(); ++k) r.name[k] = static_cast<char>(in.U8At(kName + k));
  const uint8_t flags = in.U8At(kFlags);
  const unsigned bytesPerFrame = (flags & kWide) ? 2 : 1;
  const uint32_t frames = (flags & kHasData) ? std::min(in.U32At(kLength), kMaxFrames) : 0;
  r.is16Bit = (flags & kWide) ? 1 : 0;
  r.storedLength = frames * bytesPerFrame;
  r.length = r.storedLength;
  SetLoop(r, in, frames, bytesPerFrame);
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

// Where the next piece of a sample goes on the card.
struct Upload {
  uint32_t address = 0;
  uint8_t type = 0;  // the record's is16Bit
  bool invert = false;
  uint8_t halvings = 0;  // the card fit's: 8-bit points kept at 1 / 2^halvings of the rate
};

// Sends `frames` frames from the scratch buffer's start (two bytes each when the file's are
// 16-bit) to the card, keeping the high bytes alone for a sample reduced to 8 bits.
void SendPiece(Player& player, Upload& upload, uint32_t frames) {
  uint32_t bytes = upload.type == 1 ? 2 * frames : frames;
  if (upload.type == 2) {
    std::span<uint8_t> piece = ScratchBytes(player, 2 * frames);
    for (uint32_t k = 0; k < frames; ++k) piece[k] = piece[2 * k + 1];
  }
  if (upload.type != 1 && upload.halvings > 0)
    bytes = HalveRate(ScratchBytes(player, frames), upload.halvings, upload.invert);
  if (bytes == 0) return;
  UploadSample(player, upload.address, static_cast<uint16_t>(bytes), upload.type == 1, upload.invert);
  upload.address += bytes;
}

// Silence in the scratch buffer from byte `from` to `to`, in the file's form (80h for unsigned
// 8-bit data, 8000h for unsigned 16-bit, 0 for signed).
void FillSilence(Player& player, uint32_t from, uint32_t to, const Upload& upload, bool wide) {
  const std::span<uint8_t> piece = ScratchBytes(player, to);
  for (uint32_t k = from; k < to; ++k) {
    const bool signByte = !wide || (k % 2) == 1;
    piece[k] = upload.invert && signByte ? uint8_t{0x80} : uint8_t{0};
  }
}

// Plain data in pieces of a compressed block's size; deltas when the file stores them so. Once
// the file has ended nothing more is read: the rest of the sample is silence, counted as missing.
void UploadPlain(Player& player, const ItSampleData& data, Upload& upload, bool wide) {
  const uint32_t pieceFrames = wide ? kItBlockSamples16 : kItBlockSamples8;
  uint16_t accumulator = 0;
  bool fileEnded = false;
  for (uint32_t done = 0; done < data.frames;) {
    const uint32_t frames = std::min(pieceFrames, data.frames - done);
    const auto bytes = static_cast<uint16_t>(wide ? 2 * frames : frames);
    uint16_t got = 0;
    if (fileEnded) {
      player.notes.Of(player.notes.instrument, player.notes.sample).missingBytes += bytes;
    } else {
      got = ReadModule(player, kScratch, bytes);
      fileEnded = got < bytes;
    }
    FillSilence(player, got, bytes, upload, wide);
    if (data.convert & kConvertDelta) {
      std::span<uint8_t> piece = ScratchBytes(player, bytes);
      for (uint32_t k = 0; k < frames; ++k) {
        const uint16_t value = wide ? uint16_t(piece[2 * k] | (piece[2 * k + 1] << 8)) : piece[k];
        accumulator = static_cast<uint16_t>(accumulator + value);
        piece[wide ? 2 * k : k] = static_cast<uint8_t>(accumulator);
        if (wide) piece[2 * k + 1] = static_cast<uint8_t>(accumulator >> 8);
      }
    }
    SendPiece(player, upload, frames);
    done += frames;
  }
}

// Compressed blocks; once the file has ended the blocks that did not come are silence (a block
// cut short decodes as far as it came).
void UploadCompressed(Player& player, const ItSampleData& data, Upload& upload, bool wide) {
  const uint32_t blockFrames = wide ? kItBlockSamples16 : kItBlockSamples8;
  std::vector<uint8_t> stream;
  bool fileEnded = false;
  for (uint32_t done = 0; done < data.frames;) {
    stream.clear();
    if (!fileEnded) {
      fileEnded = ReadModule(player, kScratch, 2) < 2;
      const uint16_t blockBytes = fileEnded ? uint16_t{0} : ScratchReader(player, 2).U16At(0);
      const uint16_t got = ReadModule(player, kScratch, blockBytes);
      fileEnded = fileEnded || got < blockBytes;
      const std::span<uint8_t> read = ScratchBytes(player, got);
      stream.assign(read.begin(), read.end());
    }
    const uint32_t frames = std::min(blockFrames, data.frames - done);
    std::span<uint8_t> out = ScratchBytes(player, wide ? 2 * frames : frames);
    std::fill(out.begin(), out.end(), uint8_t{0});
    const ItBlockResult block = DecodeItBlock(stream, wide, data.convert & kConvertDelta, out);
    // A broken stream in a whole file: the file is not whole.
    if (!block.intact && !fileEnded) MarkReadFailure(player);
    if (fileEnded && stream.empty()) {
      player.notes.Of(player.notes.instrument, player.notes.sample).missingBytes +=
          wide ? 2 * frames : frames;
    }
    SendPiece(player, upload, frames);
    done += frames;
  }
}

// Uploads one sample's data. A file cut inside it leaves the rest silent (the load is marked, and
// the sample's notes count what is missing); its data starting past the file's end is missing
// whole.
void UploadItSample(Player& player, size_t index, const SampleRecord& record, const ItSampleData& data) {
  if (!HasCardPlace(record) || data.frames == 0) return;
  BeginSampleData(player, static_cast<unsigned>(index % kMaxInstruments),
                  static_cast<unsigned>(index / kMaxInstruments));
  SeekModule(player, data.offset);
  const bool wide = data.flags & kWide;
  // Compressed data decodes to signed values whatever the header says.
  const bool compressed = data.flags & kCompressed;
  Upload upload{record.cardStart, record.is16Bit, !compressed && !(data.convert & kConvertSigned),
                player.notes.RateHalvings(static_cast<unsigned>(index % kMaxInstruments),
                                          static_cast<unsigned>(index / kMaxInstruments))};
  if (compressed) {
    UploadCompressed(player, data, upload, wide);
  } else {
    UploadPlain(player, data, upload, wide);
  }
  EndSampleData(player);
}

}  // namespace

bool LoadItSamples(Player& player, const ItTables& tables, std::vector<ItSample>& samples) {
  // The scratch buffer must lie in memory the player holds while data passes through it.
  const StoreBlock hold = BeginStore(player);
  if (hold.segment == 0) return false;
  samples.resize(tables.sampleOffsets.size());
  // A file cut inside a sample's data goes on (the rest of it silent); one cut in a header ends.
  bool whole = true;
  for (size_t i = 0; i < samples.size() && whole; ++i) {
    SeekModule(player, tables.sampleOffsets[i]);
    whole = ReadModule(player, kScratch, kItSampleHeaderBytes) == kItSampleHeaderBytes;
    ItSampleData data;
    samples[i] = ReadItSampleHeader(ScratchReader(player, kItSampleHeaderBytes), data);
    // Noted by its number for the card fit, which it gets here as planned.
    PlaceSample(player, static_cast<unsigned>(i % kMaxInstruments),
                static_cast<unsigned>(i / kMaxInstruments), samples[i].record);
    UploadItSample(player, i, samples[i].record, data);
  }
  uint16_t segment = hold.segment;
  ReleaseStore(player, segment);
  return whole;
}

}  // namespace zorvan::player
