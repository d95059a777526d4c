// The builders of the formats read last: ULT, OKT and FAR.

#include <algorithm>

#include "support/byte_writer.h"
#include "support/module_builder.h"

namespace zorvan::test_support {

Bytes BuildUlt(const UltLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text("MAS_UTrack_V00" + std::to_string(layout.version), 15);
  w.Text(layout.title, 32);
  w.U8(static_cast<uint32_t>(layout.text.size()));
  for (const std::string& line : layout.text) w.Text(line, 32);
  w.U8(static_cast<uint32_t>(layout.samples.size()));
  uint32_t cardAt = 32;
  for (const UltSample& sample : layout.samples) {
    const uint32_t points = static_cast<uint32_t>(sample.values.size()) / ((sample.flags & 4) ? 2 : 1);
    w.Text(sample.name, 32);
    w.Text("", 12);
    w.U32(sample.loopStart);
    w.U32(sample.loopEnd);
    w.U32(cardAt);
    w.U32(cardAt + points);
    cardAt += points;
    w.U8(sample.volume);
    w.U8(sample.flags);
    w.U16(0);
    if (layout.version >= 4) w.U16(sample.c4Rate);
  }
  for (size_t i = 0; i < 256; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 0xFF);
  w.U8(layout.channels - 1u);
  w.U8(layout.patternCount - 1u);
  if (layout.version >= 3)
    for (unsigned c = 0; c < layout.channels; ++c) w.U8(layout.pans[c]);
  const size_t rows = size_t{layout.patternCount} * 64;
  for (unsigned c = 0; c < layout.channels; ++c) {
    std::vector<std::array<uint8_t, 5>> events(rows, std::array<uint8_t, 5>{});
    for (const UltCell& cell : layout.cells) {
      if (cell.channel != c) continue;
      events[cell.pattern * 64 + cell.row] = {
          cell.note, cell.sample, static_cast<uint8_t>((cell.effect1 << 4) | (cell.effect2 & 0x0F)),
          cell.parameter2, cell.parameter1};
    }
    for (size_t row = 0; row < rows;) {
      size_t count = 1;
      // A repeat stays within its pattern, as the tracker writes them.
      while ((row + count) % 64 != 0 && events[row + count] == events[row]) ++count;
      if (count > 1) {
        w.U8(0xFC);
        w.U8(static_cast<uint32_t>(count));
      }
      for (uint8_t byte : events[row]) w.U8(byte);
      row += count;
    }
  }
  for (const UltSample& sample : layout.samples)
    for (int8_t value : sample.values) w.U8(static_cast<uint8_t>(value));
  return out;
}

namespace {

void Chunk(Writer& w, const char* name, const Bytes& data) {
  w.Text(name, 4);
  w.U16Be(static_cast<uint32_t>(data.size()) >> 16);
  w.U16Be(static_cast<uint32_t>(data.size()));
  w.Append(data);
}

}  // namespace

Bytes BuildOkt(const OktLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text("OKTASONG", 8);
  Bytes modes, samples, orders(128, 0);
  Writer m(modes), s(samples);
  unsigned channels = 0;
  for (uint16_t split : layout.splitVoices) {
    m.U16Be(split);
    channels += split ? 2 : 1;
  }
  Chunk(w, "CMOD", modes);
  for (size_t i = 0; i < 36; ++i) {
    const OktSample sample = i < layout.samples.size() ? layout.samples[i] : OktSample{};
    s.Text(sample.name, 20);
    s.U16Be(static_cast<uint32_t>(sample.values.size()) >> 16);
    s.U16Be(static_cast<uint32_t>(sample.values.size()));
    s.U16Be(sample.loopStartWords);
    s.U16Be(sample.loopLengthWords);
    s.U8(0);
    s.U8(sample.volume);
    s.U16Be(sample.mode);
  }
  Chunk(w, "SAMP", samples);
  Chunk(w, "SPEE", {static_cast<uint8_t>(layout.speed >> 8), static_cast<uint8_t>(layout.speed)});
  const auto patterns = static_cast<uint32_t>(layout.patternRows.size());
  Chunk(w, "SLEN", {static_cast<uint8_t>(patterns >> 8), static_cast<uint8_t>(patterns)});
  const auto length = static_cast<uint32_t>(layout.orders.size());
  Chunk(w, "PLEN", {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  std::copy(layout.orders.begin(), layout.orders.end(), orders.begin());
  Chunk(w, "PATT", orders);
  for (unsigned p = 0; p < patterns; ++p) {
    const unsigned rows = layout.patternRows[p];
    Bytes body(2 + rows * channels * 4, 0);
    body[0] = static_cast<uint8_t>(rows >> 8);
    body[1] = static_cast<uint8_t>(rows);
    for (const OktCell& cell : layout.cells) {
      if (cell.pattern != p) continue;
      const size_t at = 2 + (cell.row * channels + cell.channel) * 4;
      body[at] = cell.note;
      body[at + 1] = cell.sample;
      body[at + 2] = cell.command;
      body[at + 3] = cell.parameter;
    }
    Chunk(w, "PBOD", body);
  }
  for (const OktSample& sample : layout.samples)
    if (!sample.values.empty()) Chunk(w, "SBOD", Bytes(sample.values.begin(), sample.values.end()));
  return out;
}

Bytes BuildFar(const FarLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text("FAR\xFE", 4);
  w.Text(layout.title, 40);
  w.Text("\r\n\x1A", 3);
  const size_t headerSize = out.size();
  w.U16(0);
  w.U8(0x10);
  for (int c = 0; c < 16; ++c) w.U8(1);
  w.Text("", 9);
  w.U8(layout.tempo);
  for (uint8_t pan : layout.pans) w.U8(pan);
  w.Text("", 4);
  w.U16(static_cast<uint32_t>(layout.text.size()));
  w.Text(layout.text, layout.text.size());
  for (size_t i = 0; i < 256; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 0xFF);
  w.U8(static_cast<uint32_t>(layout.patternRows.size()));
  w.U8(static_cast<uint32_t>(layout.orders.size()));
  w.U8(layout.loopOrder);
  for (size_t p = 0; p < 256; ++p)
    w.U16(p < layout.patternRows.size() && layout.patternRows[p] > 0 ? 2 + layout.patternRows[p] * 64 : 0);
  w.PutU16(headerSize, static_cast<uint32_t>(out.size()));
  for (size_t p = 0; p < layout.patternRows.size(); ++p) {
    const unsigned rows = layout.patternRows[p];
    if (rows == 0) continue;
    Bytes body(2 + rows * 64, 0);
    body[0] = p < layout.breaks.size() ? layout.breaks[p] : static_cast<uint8_t>(rows - 1);
    for (const FarCell& cell : layout.cells) {
      if (cell.pattern != p) continue;
      const size_t at = 2 + (cell.row * 16 + cell.channel) * 4;
      body[at] = cell.note;
      body[at + 1] = cell.sample;
      body[at + 2] = cell.volume;
      body[at + 3] = cell.effect;
    }
    w.Append(body);
  }
  Bytes map(8, 0);
  for (size_t i = 0; i < layout.samples.size(); ++i)
    if (!layout.samples[i].values.empty()) map[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
  w.Append(map);
  for (const FarSample& sample : layout.samples) {
    if (sample.values.empty()) continue;
    w.Text(sample.name, 32);
    w.U32(static_cast<uint32_t>(sample.values.size()));
    w.U8(0);
    w.U8(sample.volume);
    w.U32(sample.loopStart);
    w.U32(sample.loopEnd);
    w.U8(sample.type);
    w.U8(sample.loopMode);
    for (int8_t value : sample.values) w.U8(static_cast<uint8_t>(value));
  }
  return out;
}

}  // namespace zorvan::test_support
