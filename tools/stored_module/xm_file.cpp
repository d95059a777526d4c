#include "xm_file.h"

#include <algorithm>

namespace zorvan::song_maker {
namespace {

constexpr uint32_t kHeaderSize = 276;  // counted from its own size field: fields and 256 orders
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;

void Put8(Bytes& out, unsigned value) { out.push_back(static_cast<uint8_t>(value)); }
void Put16(Bytes& out, unsigned value) {
  Put8(out, value & 0xFF);
  Put8(out, (value >> 8) & 0xFF);
}
void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// Text in a fixed field, padded with the given byte.
void PutText(Bytes& out, const std::string& text, size_t width, char pad) {
  for (size_t k = 0; k < width; ++k) Put8(out, static_cast<uint8_t>(k < text.size() ? text[k] : pad));
}

// A cell with every field is stored whole; any other starts with a flag byte naming the fields
// that follow.
void PackCell(Bytes& out, const Cell& cell) {
  const bool fields[5] = {cell.note != 0, cell.instrument != 0, cell.volume != 0, cell.hasEffect,
                          cell.hasEffect && cell.parameter != 0};
  const uint8_t values[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
  if (std::all_of(std::begin(fields), std::end(fields), [](bool f) { return f; })) {
    out.insert(out.end(), std::begin(values), std::end(values));
    return;
  }
  uint8_t flags = 0x80;
  for (unsigned k = 0; k < 5; ++k)
    if (fields[k]) flags |= static_cast<uint8_t>(1u << k);
  Put8(out, flags);
  for (unsigned k = 0; k < 5; ++k)
    if (fields[k]) Put8(out, values[k]);
}

void PutPattern(Bytes& out, const Pattern& pattern) {
  Bytes packed;
  for (const Row& row : pattern.rows)
    for (const Cell& cell : row) PackCell(packed, cell);
  Put32(out, 9);
  Put8(out, 0);  // packing type
  Put16(out, static_cast<unsigned>(pattern.rows.size()));
  Put16(out, static_cast<unsigned>(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end());
}

void PutEnvelopePoints(Bytes& out, const Envelope& envelope) {
  for (size_t k = 0; k < 12; ++k) {
    const EnvelopePoint point = k < envelope.points.size() ? envelope.points[k] : EnvelopePoint{0, 0};
    Put16(out, point.tick);
    Put16(out, point.value);
  }
}

// Type bits: 0 on, 1 sustain, 2 loop.
unsigned EnvelopeType(const Envelope& envelope) {
  if (envelope.points.empty()) return 0;
  return 1u | (envelope.sustain >= 0 ? 2u : 0u) | (envelope.loopStart >= 0 ? 4u : 0u);
}
unsigned PointIndex(int index) { return index < 0 ? 0u : static_cast<unsigned>(index); }

uint32_t StoredBytes(const Sample& sample) {
  return static_cast<uint32_t>(sample.values.size() * (sample.is16Bit ? 2 : 1));
}

void PutInstrumentHeader(Bytes& out, const Instrument& instrument) {
  const size_t start = out.size();
  Put32(out, kInstrumentHeaderSize);
  PutText(out, instrument.name, 22, '\0');
  Put8(out, 0);  // type
  Put16(out, static_cast<unsigned>(instrument.samples.size()));
  Put32(out, kSampleHeaderSize);
  for (unsigned note = 0; note < 96; ++note) Put8(out, 0);  // every note plays sample 0
  PutEnvelopePoints(out, instrument.volumeEnvelope);
  PutEnvelopePoints(out, instrument.panningEnvelope);
  Put8(out, static_cast<unsigned>(instrument.volumeEnvelope.points.size()));
  Put8(out, static_cast<unsigned>(instrument.panningEnvelope.points.size()));
  for (const Envelope* envelope : {&instrument.volumeEnvelope, &instrument.panningEnvelope}) {
    Put8(out, PointIndex(envelope->sustain));
    Put8(out, PointIndex(envelope->loopStart));
    Put8(out, PointIndex(envelope->loopEnd));
  }
  Put8(out, EnvelopeType(instrument.volumeEnvelope));
  Put8(out, EnvelopeType(instrument.panningEnvelope));
  Put8(out, instrument.vibratoType);
  Put8(out, instrument.vibratoSweep);
  Put8(out, instrument.vibratoDepth);
  Put8(out, instrument.vibratoRate);
  Put16(out, instrument.fadeout);
  out.resize(start + kInstrumentHeaderSize, 0);  // reserved to the end of the header
}

void PutSampleHeader(Bytes& out, const Sample& sample) {
  const uint32_t width = sample.is16Bit ? 2 : 1;
  Put32(out, StoredBytes(sample));
  Put32(out, sample.loopStart * width);
  Put32(out, sample.loopLength * width);
  Put8(out, sample.volume);
  Put8(out, static_cast<uint8_t>(sample.finetune));
  Put8(out, (sample.loopLength != 0 ? sample.loopType : 0u) | (sample.is16Bit ? 0x10u : 0u));
  Put8(out, sample.panning);
  Put8(out, static_cast<uint8_t>(sample.relativeNote));
  Put8(out, 0);  // reserved
  PutText(out, sample.name, 22, '\0');
}

// Each value stored as its difference from the one before.
void PutSampleData(Bytes& out, const Sample& sample) {
  int previous = 0;
  for (int16_t value : sample.values) {
    const int delta = value - previous;
    previous = value;
    if (sample.is16Bit)
      Put16(out, static_cast<uint16_t>(delta));
    else
      Put8(out, static_cast<uint8_t>(delta));
  }
}

}  // namespace

Bytes WriteXm(const Song& song) {
  Bytes out;
  PutText(out, "Extended Module: ", 17, ' ');
  PutText(out, song.title, 20, ' ');
  Put8(out, 0x1A);
  PutText(out, song.trackerName, 20, ' ');
  Put16(out, 0x0104);
  Put32(out, kHeaderSize);
  Put16(out, static_cast<unsigned>(song.orders.size()));
  Put16(out, song.restart);
  Put16(out, kChannels);
  Put16(out, static_cast<unsigned>(song.patterns.size()));
  Put16(out, static_cast<unsigned>(song.instruments.size()));
  Put16(out, 0);  // flags: Amiga periods
  Put16(out, song.speed);
  Put16(out, song.bpm);
  for (size_t k = 0; k < 256; ++k) Put8(out, k < song.orders.size() ? song.orders[k] : 0);
  for (const Pattern& pattern : song.patterns) PutPattern(out, pattern);
  for (const Instrument& instrument : song.instruments) {
    PutInstrumentHeader(out, instrument);
    for (const Sample& sample : instrument.samples) PutSampleHeader(out, sample);
    for (const Sample& sample : instrument.samples) PutSampleData(out, sample);
  }
  return out;
}

}  // namespace zorvan::song_maker
