#include "support/it_builder.h"

#include <algorithm>

#include "support/byte_writer.h"

namespace zorvan::test_support {

namespace {

// Bits appended lowest first.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned width) {
    for (unsigned k = 0; k < width; ++k, ++bit_) {
      if (bit_ % 8 == 0) bytes_.push_back(0);
      if ((value >> k) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bit_ % 8));
    }
  }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
  uint64_t bit_ = 0;
};

struct Widths {
  unsigned maxWidth, escapeBits, halfWindow, sampleBits;
};

// Whether `u` (the width's low bits) is an escape at `width`.
bool IsEscape(const Widths& w, unsigned width, uint32_t u) {
  if (width < 7) return u == 1u << (width - 1);
  if (width < w.maxWidth) {
    const uint32_t low = (((1u << w.sampleBits) - 1) >> (w.maxWidth - width)) - w.halfWindow;
    return u > low && u <= low + 2 * w.halfWindow;
  }
  return (u >> w.sampleBits) & 1;
}

// Narrowest width that holds the signed value and does not read as an escape.
unsigned WidthFor(const Widths& w, int32_t value) {
  for (unsigned width = 1; width < w.maxWidth; ++width) {
    const unsigned bits = std::min(width, w.sampleBits);
    const int32_t lowest = -(1 << (bits - 1)), highest = (1 << (bits - 1)) - 1;
    const uint32_t u = static_cast<uint32_t>(value) & ((1u << width) - 1);
    if (width >= w.sampleBits || (value >= lowest && value <= highest))
      if (!IsEscape(w, width, u)) return width;
  }
  return w.maxWidth;
}

void ChangeWidth(BitWriter& bits, const Widths& w, unsigned from, unsigned to) {
  const unsigned code = to < from ? to : to - 1;  // widths above `from` are named one lower
  if (from < 7) {
    bits.Put(1u << (from - 1), from);
    bits.Put(code - 1, w.escapeBits);
  } else if (from < w.maxWidth) {
    const uint32_t low = (((1u << w.sampleBits) - 1) >> (w.maxWidth - from)) - w.halfWindow;
    bits.Put(low + code, from);
  } else {
    bits.Put((1u << w.sampleBits) | (to - 1), from);
  }
}

void WriteSampleData(Writer& w, const ItSampleSpec& s) {
  const unsigned channels = s.stereo ? 2 : 1;
  if (s.compressed) {
    for (unsigned c = 0; c < channels; ++c) w.Append(CompressItSample(s.values, s.is16Bit, s.doubleDelta));
    return;
  }
  for (unsigned c = 0; c < channels; ++c) {
    for (int32_t value : s.values) {
      const uint32_t flip = s.isSigned ? 0 : (s.is16Bit ? 0x8000 : 0x80);
      if (s.is16Bit) {
        w.U16(static_cast<uint32_t>(value) ^ flip);
      } else {
        w.U8(static_cast<uint32_t>(value) ^ flip);
      }
    }
  }
}

void WriteSampleHeader(Writer& w, const ItSampleSpec& s, uint32_t dataOffset) {
  w.Text("IMPS", 4);
  w.Text("", 12);
  w.U8(0);
  w.U8(s.globalVolume);
  w.U8((s.hasData ? 0x01 : 0) | (s.is16Bit ? 0x02 : 0) | (s.stereo ? 0x04 : 0) | (s.compressed ? 0x08 : 0) |
       (s.loop ? 0x10 : 0) | (s.sustainLoop ? 0x20 : 0) | (s.pingPong ? 0x40 : 0) |
       (s.pingPongSustain ? 0x80 : 0));
  w.U8(s.volume);
  w.Text(s.name, 26);
  w.U8((s.isSigned ? 0x01 : 0) | (s.doubleDelta ? 0x04 : 0));
  w.U8(s.pan);
  w.U32(static_cast<uint32_t>(s.values.size()));
  w.U32(s.loopBegin);
  w.U32(s.loopEnd);
  w.U32(s.c5Speed);
  w.U32(s.sustainBegin);
  w.U32(s.sustainEnd);
  w.U32(dataOffset);
  w.U8(s.vibratoSpeed);
  w.U8(s.vibratoDepth);
  w.U8(s.vibratoRate);
  w.U8(s.vibratoType);
}

void WriteEnvelope(Writer& w, const ItEnvelopeSpec& e) {
  w.U8(e.flags);
  w.U8(static_cast<uint32_t>(e.nodes.size()));
  w.U8(e.loopStart);
  w.U8(e.loopEnd);
  w.U8(e.sustainStart);
  w.U8(e.sustainEnd);
  for (size_t k = 0; k < 25; ++k) {
    const auto node = k < e.nodes.size() ? e.nodes[k] : std::pair<int8_t, uint16_t>{0, 0};
    w.U8(static_cast<uint8_t>(node.first));
    w.U16(node.second);
  }
  w.U8(0);
}

void WriteInstrument(Writer& w, const ItInstrumentSpec& in) {
  w.Text("IMPI", 4);
  w.Text("", 12);
  w.U8(0);
  w.U8(in.newNoteAction);
  w.U8(0);  // duplicate check type
  w.U8(0);  // duplicate check action
  w.U16(in.fadeout);
  w.U8(0);
  w.U8(60);
  w.U8(128);  // global volume
  w.U8(in.pan);
  w.U8(0);
  w.U8(0);
  w.U16(0x214);
  w.U8(0);  // sample count (not read)
  w.U8(0);
  w.Text(in.name, 26);
  w.U8(0);
  w.U8(0);
  w.U8(0);
  w.U8(0);
  w.U16(0);
  for (unsigned note = 0; note < 120; ++note) {
    std::pair<uint8_t, uint8_t> entry{static_cast<uint8_t>(note), in.sample};
    for (const auto& [n, value] : in.noteTable)
      if (n == note) entry = value;
    w.U8(entry.first);
    w.U8(entry.second);
  }
  WriteEnvelope(w, in.volume);
  WriteEnvelope(w, in.panning);
  WriteEnvelope(w, ItEnvelopeSpec{});
  w.U32(0);
}

Bytes PackPattern(const ItLayout& layout, unsigned pattern, unsigned rows) {
  Bytes data;
  Writer w(data);
  struct Last {
    int note = -2, volume = -2;
    uint8_t instrument = 0, command = 0, parameter = 0;
    bool any = false;
  };
  std::array<Last, 64> last{};
  for (unsigned row = 0; row < rows; ++row) {
    for (const ItCellSpec& cell : layout.cells) {
      if (cell.pattern != pattern || cell.row != row) continue;
      Last& l = last[cell.channel & 63];
      uint8_t mask = 0;
      Bytes fields;
      Writer f(fields);
      const bool repeat = cell.repeatLast && l.any;
      if (cell.note >= 0) {
        if (repeat && cell.note == l.note)
          mask |= 0x10;
        else
          mask |= 0x01, f.U8(cell.note);
      }
      if (cell.instrument != 0) {
        if (repeat && cell.instrument == l.instrument)
          mask |= 0x20;
        else
          mask |= 0x02, f.U8(cell.instrument);
      }
      if (cell.volume >= 0) {
        if (repeat && cell.volume == l.volume)
          mask |= 0x40;
        else
          mask |= 0x04, f.U8(cell.volume);
      }
      if (cell.command != 0) {
        if (repeat && cell.command == l.command && cell.parameter == l.parameter) {
          mask |= 0x80;
        } else {
          mask |= 0x08, f.U8(cell.command), f.U8(cell.parameter);
        }
      }
      if (cell.note >= 0 && !(mask & 0x10)) l.note = cell.note;
      if (cell.instrument != 0 && !(mask & 0x20)) l.instrument = cell.instrument;
      if (cell.volume >= 0 && !(mask & 0x40)) l.volume = cell.volume;
      if (cell.command != 0 && !(mask & 0x80)) l.command = cell.command, l.parameter = cell.parameter;
      l.any = true;
      w.U8(((cell.channel & 63) + 1) | 0x80);
      w.U8(mask);
      w.Append(fields);
    }
    w.U8(0);
  }
  return data;
}

}  // namespace

Bytes CompressItSample(const std::vector<int32_t>& values, bool is16Bit, bool doubleDelta) {
  const Widths w = is16Bit ? Widths{17, 4, 8, 16} : Widths{9, 3, 4, 8};
  const size_t blockFrames = is16Bit ? 0x4000 : 0x8000;
  const uint32_t sampleMask = is16Bit ? 0xFFFF : 0xFF;
  Bytes out;
  for (size_t start = 0; start < values.size(); start += blockFrames) {
    BitWriter bits;
    unsigned width = w.maxWidth;
    int32_t previous = 0, previousDelta = 0;
    for (size_t k = start; k < std::min(values.size(), start + blockFrames); ++k) {
      int32_t delta = values[k] - previous;
      previous = values[k];
      int32_t step = delta;
      if (doubleDelta) step = delta - previousDelta, previousDelta = delta;
      // Wrapped into the sample's range, as the decoder's sums wrap.
      const uint32_t wrapped = static_cast<uint32_t>(step) & sampleMask;
      const int32_t value = static_cast<int32_t>(wrapped ^ (sampleMask ^ (sampleMask >> 1))) -
                            static_cast<int32_t>(sampleMask ^ (sampleMask >> 1));
      const unsigned target = WidthFor(w, value);
      if (target != width) ChangeWidth(bits, w, width, target);
      width = target;
      bits.Put(static_cast<uint32_t>(value) & ((1u << width) - 1) & (width == w.maxWidth ? sampleMask : ~0u),
               width);
    }
    Writer o(out);
    o.U16(static_cast<uint32_t>(bits.Data().size()));
    o.Append(bits.Data());
  }
  return out;
}

Bytes BuildIt(const ItLayout& layout) {
  Bytes out;
  Writer w(out);
  const bool instrumentMode = layout.flags & 0x04;
  const size_t instruments = instrumentMode ? layout.instruments.size() : 0;
  w.Text("IMPM", 4);
  w.Text(layout.title, 26);
  w.U16(0x1004);
  w.U16(static_cast<uint32_t>(layout.orders.size()));
  w.U16(static_cast<uint32_t>(instruments));
  w.U16(static_cast<uint32_t>(layout.samples.size()));
  w.U16(static_cast<uint32_t>(layout.patterns.size()));
  w.U16(0x214);
  w.U16(layout.formatVersion);
  w.U16(layout.flags);
  w.U16(layout.message.empty() ? 0 : 1);
  w.U8(layout.globalVolume);
  w.U8(layout.mixVolume);
  w.U8(layout.speed);
  w.U8(layout.tempo);
  w.U8(128);
  w.U8(0);
  w.U16(0);
  w.U32(0);
  w.U32(0);
  for (uint8_t pan : layout.channelPans) w.U8(pan);
  for (int c = 0; c < 64; ++c) w.U8(64);
  for (uint8_t order : layout.orders) w.U8(order);
  const size_t tables = out.size();
  out.resize(tables + 4 * (instruments + layout.samples.size() + layout.patterns.size()), 0);
  size_t slot = tables;
  for (size_t i = 0; i < instruments; ++i, slot += 4) {
    w.PutU32(slot, static_cast<uint32_t>(out.size()));
    WriteInstrument(w, layout.instruments[i]);
  }
  std::vector<size_t> sampleHeaders;
  for (size_t i = 0; i < layout.samples.size(); ++i, slot += 4) {
    w.PutU32(slot, static_cast<uint32_t>(out.size()));
    sampleHeaders.push_back(out.size());
    WriteSampleHeader(w, layout.samples[i], 0);
  }
  for (size_t p = 0; p < layout.patterns.size(); ++p, slot += 4) {
    if (layout.patterns[p].absent) continue;
    w.PutU32(slot, static_cast<uint32_t>(out.size()));
    const Bytes packed = PackPattern(layout, static_cast<unsigned>(p), layout.patterns[p].rows);
    w.U16(static_cast<uint32_t>(packed.size()));
    w.U16(layout.patterns[p].rows);
    w.U32(0);
    w.Append(packed);
  }
  for (size_t i = 0; i < layout.samples.size(); ++i) {
    w.PutU32(sampleHeaders[i] + 72, static_cast<uint32_t>(out.size()));
    WriteSampleData(w, layout.samples[i]);
  }
  if (!layout.message.empty()) {
    w.PutU16(54, static_cast<uint32_t>(layout.message.size() + 1));
    w.PutU32(56, static_cast<uint32_t>(out.size()));
    w.Text(layout.message, layout.message.size() + 1);
  }
  return out;
}

}  // namespace zorvan::test_support
