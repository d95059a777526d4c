#include "player/loader/records.h"

namespace zorvan::player {

namespace {

// Walks a record field by field; the address wraps at 1 MB like every access to the space.
class RecordReader {
 public:
  RecordReader(const AddressSpace& memory, uint32_t at) : memory_(memory), at_(at) {}
  uint8_t U8() { return memory_.Read8(at_++); }
  uint16_t U16() {
    const uint16_t value = memory_.Read16(at_);
    at_ += 2;
    return value;
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (uint32_t{U16()} << 16);
  }
  template <size_t N>
  void Chars(std::array<char, N>& text) {
    for (char& c : text) c = static_cast<char>(U8());
    text[N - 1] = '\0';
  }
  template <typename T, size_t N>
  void Bytes(std::array<T, N>& values) {
    for (T& value : values) value = U8();
  }
  template <size_t N>
  void Words(std::array<uint16_t, N>& values) {
    for (uint16_t& value : values) value = U16();
  }

 private:
  const AddressSpace& memory_;
  uint32_t at_;
};

class RecordWriter {
 public:
  RecordWriter(AddressSpace& memory, uint32_t at) : memory_(memory), at_(at) {}
  void U8(uint8_t value) { memory_.Write8(at_++, value); }
  void U16(uint16_t value) {
    memory_.Write16(at_, value);
    at_ += 2;
  }
  void U32(uint32_t value) {
    U16(static_cast<uint16_t>(value));
    U16(static_cast<uint16_t>(value >> 16));
  }
  template <size_t N>
  void Chars(const std::array<char, N>& text) {
    for (size_t i = 0; i + 1 < N; ++i) U8(static_cast<uint8_t>(text[i]));
    U8(0);
  }
  template <typename T, size_t N>
  void Bytes(const std::array<T, N>& values) {
    for (T value : values) U8(static_cast<uint8_t>(value));
  }
  template <size_t N>
  void Words(const std::array<uint16_t, N>& values) {
    for (uint16_t value : values) U16(value);
  }

 private:
  AddressSpace& memory_;
  uint32_t at_;
};

}  // namespace

InstrumentRecord ReadInstrument(const AddressSpace& memory, uint32_t at) {
  RecordReader in(memory, at);
  InstrumentRecord record;
  in.Chars(record.name);
  const uint8_t kind = in.U8();
  record.kind = static_cast<uint8_t>(kind & ~kInstrumentWideKeys);
  record.wideKeys = (kind & kInstrumentWideKeys) != 0;
  record.sampleCount = in.U8();
  return record;
}

void WriteInstrument(AddressSpace& memory, uint32_t at, const InstrumentRecord& record) {
  RecordWriter out(memory, at);
  out.Chars(record.name);
  out.U8(static_cast<uint8_t>(record.kind | (record.wideKeys ? kInstrumentWideKeys : 0)));
  out.U8(record.sampleCount);
}

EnvelopeBlock ReadEnvelopeBlock(const AddressSpace& memory, uint32_t at) {
  RecordReader in(memory, at);
  EnvelopeBlock block;
  in.Bytes(block.keyMap);
  block.volEnvFlags = in.U8();
  block.volEnvPointCount = in.U8();
  in.Words(block.volEnvX);
  in.Bytes(block.volEnvY);
  block.volEnvSustain = in.U8();
  block.volEnvLoopStart = in.U8();
  block.volEnvLoopEnd = in.U8();
  block.panEnvFlags = in.U8();
  block.panEnvPointCount = in.U8();
  in.Words(block.panEnvX);
  in.Bytes(block.panEnvY);
  block.panEnvSustain = in.U8();
  block.panEnvLoopStart = in.U8();
  block.panEnvLoopEnd = in.U8();
  block.autoVibratoType = in.U8();
  block.autoVibratoSweep = in.U8();
  block.autoVibratoDepth = in.U8();
  block.autoVibratoRate = in.U8();
  block.fadeout = in.U16();
  const uint32_t instrumentAt = at - kInstrumentRecordBytes;
  block.wideKeys = (memory.Read8(instrumentAt + kInstrumentKindOffset) & kInstrumentWideKeys) != 0;
  if (block.wideKeys) in.Bytes(block.wideKeyMap);
  return block;
}

void WriteEnvelopeBlock(AddressSpace& memory, uint32_t at, const EnvelopeBlock& block) {
  RecordWriter out(memory, at);
  out.Bytes(block.keyMap);
  out.U8(block.volEnvFlags);
  out.U8(block.volEnvPointCount);
  out.Words(block.volEnvX);
  out.Bytes(block.volEnvY);
  out.U8(block.volEnvSustain);
  out.U8(block.volEnvLoopStart);
  out.U8(block.volEnvLoopEnd);
  out.U8(block.panEnvFlags);
  out.U8(block.panEnvPointCount);
  out.Words(block.panEnvX);
  out.Bytes(block.panEnvY);
  out.U8(block.panEnvSustain);
  out.U8(block.panEnvLoopStart);
  out.U8(block.panEnvLoopEnd);
  out.U8(block.autoVibratoType);
  out.U8(block.autoVibratoSweep);
  out.U8(block.autoVibratoDepth);
  out.U8(block.autoVibratoRate);
  out.U16(block.fadeout);
  if (block.wideKeys) out.Bytes(block.wideKeyMap);
}

SampleRecord ReadSample(const AddressSpace& memory, uint32_t at) {
  RecordReader in(memory, at);
  SampleRecord record;
  in.Chars(record.name);
  record.cardStart = in.U32();
  record.length = in.U32();
  record.storedLength = in.U32();
  record.loopStart = in.U32();
  record.volume = in.U8();
  record.periodScale = in.U32();
  record.loopMode = in.U8();
  record.is16Bit = in.U8();
  record.panning = in.U8();
  record.relativeNote = in.U8();
  return record;
}

void WriteSample(AddressSpace& memory, uint32_t at, const SampleRecord& record) {
  RecordWriter out(memory, at);
  out.Chars(record.name);
  out.U32(record.cardStart);
  out.U32(record.length);
  out.U32(record.storedLength);
  out.U32(record.loopStart);
  out.U8(record.volume);
  out.U32(record.periodScale);
  out.U8(record.loopMode);
  out.U8(record.is16Bit);
  out.U8(record.panning);
  out.U8(record.relativeNote);
}

bool HasEnvelopeBlock(const AddressSpace& memory, uint32_t instrumentAt) {
  return memory.Read8(instrumentAt + kInstrumentKindOffset) != kInstrumentSingleSample &&
         memory.Read8(instrumentAt + kInstrumentSampleCountOffset) > 0;
}

uint32_t SampleRecordAddress(const AddressSpace& memory, uint32_t instrumentAt, unsigned sample) {
  const bool wideKeys = (memory.Read8(instrumentAt + kInstrumentKindOffset) & kInstrumentWideKeys) != 0;
  const uint32_t block =
      HasEnvelopeBlock(memory, instrumentAt) ? kEnvelopeBlockBytes + (wideKeys ? kWideKeyMapBytes : 0) : 0;
  return instrumentAt + kInstrumentRecordBytes + block + kSampleRecordBytes * sample;
}

}  // namespace zorvan::player
