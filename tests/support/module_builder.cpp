#include "support/module_builder.h"

#include <algorithm>

#include "support/byte_writer.h"

namespace zorvan::test_support {

Bytes BuildMod(const ModLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text(layout.title, 20);
  for (size_t i = 0; i < layout.sampleHeaders; ++i) {
    const ModSample sample = i < layout.samples.size() ? layout.samples[i] : ModSample{};
    w.Text(sample.name, 22);
    w.U16Be(sample.lengthWords);
    w.U8(sample.finetune);
    w.U8(sample.volume);
    w.U16Be(sample.loopStartWords);
    w.U16Be(sample.loopLengthWords);
  }
  w.U8(layout.songLength);
  w.U8(layout.restart);
  unsigned patterns = 0;
  for (uint8_t order : layout.orders) {
    w.U8(order);
    patterns = std::max(patterns, (layout.pairedPatterns ? order / 2 : order) + 1u);
  }
  if (layout.sampleHeaders == 31) w.Text(layout.signature, 4);
  const size_t patternStart = out.size();
  out.resize(patternStart + patterns * 64 * layout.channels * 4, 0);
  for (const ModCell& cell : layout.cells) {
    const size_t inPattern = layout.pairedPatterns
                                 ? (cell.channel / 4) * 1024 + (cell.row * 4 + cell.channel % 4) * 4
                                 : (cell.row * layout.channels + cell.channel) * 4;
    const size_t at = patternStart + cell.pattern * 64 * layout.channels * 4 + inPattern;
    out[at] = static_cast<uint8_t>((cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F));
    out[at + 1] = static_cast<uint8_t>(cell.period);
    out[at + 2] = static_cast<uint8_t>(((cell.instrument & 0x0F) << 4) | (cell.effect & 0x0F));
    out[at + 3] = cell.parameter;
  }
  for (const ModSample& sample : layout.samples) {
    for (size_t k = 0; k < 2u * sample.lengthWords; ++k)
      w.U8(k < sample.data.size() ? sample.data[k] : static_cast<uint8_t>(k));
  }
  return out;
}

namespace {

Bytes PackS3mPattern(const S3mLayout& layout, unsigned pattern) {
  Bytes packed;
  Writer w(packed);
  for (unsigned row = 0; row < 64; ++row) {
    for (const S3mCell& cell : layout.cells) {
      if (cell.pattern != pattern || cell.row != row) continue;
      w.U8((cell.channel & 0x1F) | (cell.hasNote ? 0x20 : 0) | (cell.hasVolume ? 0x40 : 0) |
           (cell.hasCommand ? 0x80 : 0));
      if (cell.hasNote) {
        w.U8(cell.note);
        w.U8(cell.instrument);
      }
      if (cell.hasVolume) w.U8(cell.volume);
      if (cell.hasCommand) {
        w.U8(cell.command);
        w.U8(cell.info);
      }
    }
    w.U8(0);
  }
  return packed;
}

}  // namespace

Bytes BuildS3m(const S3mLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text(layout.title, 28);
  w.U8(0x1A);
  w.U8(16);
  w.U16(0);
  w.U16(static_cast<uint32_t>(layout.orders.size()));
  w.U16(static_cast<uint32_t>(layout.instruments.size()));
  w.U16(layout.patternCount);
  w.U16(layout.flags);
  w.U16(layout.trackerVersion);
  w.U16(2);
  w.Text("SCRM", 4);
  w.U8(layout.globalVolume);
  w.U8(layout.speed);
  w.U8(layout.tempo);
  w.U8(layout.masterVolume);
  w.U8(0);
  w.U8(layout.panTable ? 0xFC : 0);
  while (out.size() < 64) w.U8(0);
  for (uint8_t setting : layout.channelSettings) w.U8(setting);
  w.Append(layout.orders);
  const size_t instrumentPointers = out.size();
  for (size_t i = 0; i < layout.instruments.size(); ++i) w.U16(0);
  const size_t patternPointers = out.size();
  for (unsigned p = 0; p < layout.patternCount; ++p) w.U16(0);
  if (layout.panTable)
    for (uint8_t pan : layout.pans) w.U8(pan);

  std::vector<size_t> headers;
  for (size_t i = 0; i < layout.instruments.size(); ++i) {
    w.AlignTo16();
    headers.push_back(out.size());
    w.PutU16(instrumentPointers + 2 * i, static_cast<uint32_t>(out.size() / 16));
    const S3mInstrument& in = layout.instruments[i];
    w.U8(in.type);
    w.Text("", 12);
    w.U8(0);
    w.U16(0);  // data parapointer, filled below
    w.U32(static_cast<uint32_t>(in.data.size()));
    w.U32(in.loopStart);
    w.U32(in.loopEnd);
    w.U8(in.volume);
    w.U8(0);
    w.U8(0);
    w.U8(in.flags);
    w.U32(in.c4Rate);
    w.Text("", 12);
    w.Text(in.name, 28);
    w.Text("SCRS", 4);
  }
  const auto writePatterns = [&] {
    for (unsigned p = 0; p < layout.patternCount; ++p) {
      w.AlignTo16();
      const uint32_t pointer = p < layout.patternPointerOverride.size()
                                   ? layout.patternPointerOverride[p]
                                   : static_cast<uint32_t>(out.size() / 16);
      w.PutU16(patternPointers + 2 * p, pointer);
      const Bytes packed = PackS3mPattern(layout, p);
      w.U16(static_cast<uint32_t>(packed.size() + 2));  // the length counts its own two bytes
      w.Append(packed);
    }
  };
  if (!layout.samplesFirst) writePatterns();
  for (size_t i = 0; i < layout.instruments.size(); ++i) {
    w.AlignTo16();
    w.PutU16(headers[i] + 14, static_cast<uint32_t>(out.size() / 16));
    w.Append(layout.instruments[i].data);
  }
  if (layout.samplesFirst) writePatterns();
  return out;
}

namespace {

Bytes PackXmPattern(const XmLayout& layout, const XmPattern& pattern) {
  Bytes packed;
  Writer w(packed);
  for (unsigned row = 0; row < pattern.rows; ++row) {
    for (unsigned channel = 0; channel < layout.channels; ++channel) {
      const auto cell = std::find_if(pattern.cells.begin(), pattern.cells.end(),
                                     [&](const XmCell& c) { return c.row == row && c.channel == channel; });
      if (cell == pattern.cells.end()) {
        w.U8(0x80);
        continue;
      }
      if (cell->fullCell) {
        w.U8(cell->note);
        w.U8(cell->instrument);
        w.U8(cell->volume);
        w.U8(cell->effect);
        w.U8(cell->parameter);
        continue;
      }
      w.U8(0x80 | cell->fields);
      if (cell->fields & 0x01) w.U8(cell->note);
      if (cell->fields & 0x02) w.U8(cell->instrument);
      if (cell->fields & 0x04) w.U8(cell->volume);
      if (cell->fields & 0x08) w.U8(cell->effect);
      if (cell->fields & 0x10) w.U8(cell->parameter);
    }
  }
  return packed;
}

void WriteEnvelopePoints(Writer& w, const XmEnvelope& envelope) {
  for (size_t j = 0; j < 12; ++j) {
    const auto point = j < envelope.points.size() ? envelope.points[j] : std::pair<uint16_t, uint16_t>{};
    w.U16(point.first);
    w.U16(point.second);
  }
}

void WriteXmSampleData(Writer& w, const XmSample& sample) {
  int32_t previous = 0;
  for (int32_t value : sample.values) {
    const int32_t delta = value - previous;
    previous = value;
    if (sample.is16Bit)
      w.U16(static_cast<uint32_t>(delta));
    else
      w.U8(static_cast<uint32_t>(delta));
  }
}

void WriteXmInstrument(Writer& w, const XmInstrument& in) {
  const bool samples = !in.samples.empty();
  const uint32_t size = in.headerSize != 0 ? in.headerSize : (samples ? 263 : 29);
  const size_t start = w.Size();
  w.U32(size);
  w.Text(in.name, 22);
  w.U8(0);
  w.U16(static_cast<uint32_t>(in.samples.size()));
  if (samples || size > 29) {
    w.U32(40);
    for (uint8_t key : in.keyMap) w.U8(key);
    WriteEnvelopePoints(w, in.volume);
    WriteEnvelopePoints(w, in.panning);
    w.U8(static_cast<uint32_t>(in.volume.points.size()));
    w.U8(static_cast<uint32_t>(in.panning.points.size()));
    w.U8(in.volume.sustain);
    w.U8(in.volume.loopStart);
    w.U8(in.volume.loopEnd);
    w.U8(in.panning.sustain);
    w.U8(in.panning.loopStart);
    w.U8(in.panning.loopEnd);
    w.U8(in.volume.flags);
    w.U8(in.panning.flags);
    w.U8(in.vibratoType);
    w.U8(in.vibratoSweep);
    w.U8(in.vibratoDepth);
    w.U8(in.vibratoRate);
    w.U16(in.fadeout);
  }
  while (w.Size() < start + size) w.U8(0);
  for (const XmSample& sample : in.samples) {
    w.U32(static_cast<uint32_t>(sample.values.size() * (sample.is16Bit ? 2 : 1)));
    w.U32(sample.loopStart);
    w.U32(sample.loopLength);
    w.U8(sample.volume);
    w.U8(static_cast<uint8_t>(sample.finetune));
    w.U8(sample.loopType | (sample.is16Bit ? 0x10 : 0));
    w.U8(sample.panning);
    w.U8(static_cast<uint8_t>(sample.relativeNote));
    w.U8(0);
    w.Text(sample.name, 22);
  }
  for (const XmSample& sample : in.samples) WriteXmSampleData(w, sample);
}

}  // namespace

Bytes BuildXm(const XmLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text("Extended Module: ", 17);
  w.Text(layout.title, 20);
  w.U8(0x1A);
  w.Text("builder", 20);
  w.U16(layout.version);
  w.U32(layout.headerSize);
  w.U16(static_cast<uint32_t>(layout.orders.size()));
  w.U16(layout.restart);
  w.U16(layout.channels);
  w.U16(static_cast<uint32_t>(layout.patterns.size()));
  w.U16(static_cast<uint32_t>(layout.instruments.size()));
  w.U16(layout.flags);
  w.U16(layout.speed);
  w.U16(layout.tempo);
  for (size_t i = 0; i < 256; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 0);
  while (out.size() < 60 + layout.headerSize) w.U8(0);
  for (const XmPattern& pattern : layout.patterns) {
    const Bytes packed = pattern.empty ? Bytes{} : PackXmPattern(layout, pattern);
    w.U32(9);
    w.U8(0);
    w.U16(pattern.rows);
    w.U16(static_cast<uint32_t>(packed.size()));
    w.Append(packed);
  }
  for (const XmInstrument& instrument : layout.instruments) WriteXmInstrument(w, instrument);
  return out;
}

Bytes BuildStm(const StmLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text(layout.title, 20);
  w.Text(layout.tracker, 8);
  w.U8(0x1A);
  w.U8(2);
  w.U8(2);
  w.U8(layout.versionMinor);
  w.U8(layout.tempo);
  w.U8(layout.patternCount);
  w.U8(layout.globalVolume);
  w.Text("", 13);
  std::vector<size_t> pointerAt;
  for (size_t i = 0; i < 31; ++i) {
    const StmSample sample = i < layout.samples.size() ? layout.samples[i] : StmSample{};
    w.Text(sample.name, 12);
    w.U8(0);
    w.U8(0);
    pointerAt.push_back(out.size());
    w.U16(0);
    w.U16(static_cast<uint32_t>(sample.data.size()));
    w.U16(sample.loopStart);
    w.U16(sample.loopEnd);
    w.U8(sample.volume);
    w.U8(0);
    w.U16(sample.c2Rate);
    w.Text("", 6);
  }
  for (size_t i = 0; i < 128; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 99);
  const size_t patternStart = out.size();
  out.resize(patternStart + layout.patternCount * 1024);
  for (size_t cell = 0; cell < layout.patternCount * 256; ++cell) {
    out[patternStart + cell * 4] = 0xFF;
    out[patternStart + cell * 4 + 1] = 0x01;  // volume 65: none
    out[patternStart + cell * 4 + 2] = 0x80;
  }
  for (const StmCell& cell : layout.cells) {
    const size_t at = patternStart + ((cell.pattern * 64 + cell.row) * 4 + cell.channel) * 4;
    out[at] = cell.note;
    out[at + 1] = static_cast<uint8_t>((cell.instrument << 3) | (cell.volume & 0x07));
    out[at + 2] = static_cast<uint8_t>(((cell.volume << 1) & 0xF0) | (cell.command & 0x0F));
    out[at + 3] = cell.parameter;
  }
  for (size_t i = 0; i < layout.samples.size(); ++i) {
    w.AlignTo16();
    w.PutU16(pointerAt[i], static_cast<uint32_t>(out.size() / 16));
    w.Append(layout.samples[i].data);
  }
  return out;
}

Bytes BuildMtm(const MtmLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text("MTM", 3);
  w.U8(layout.version);
  w.Text(layout.title, 20);
  w.U16(static_cast<uint32_t>(layout.tracks.size()));
  w.U8(static_cast<uint32_t>(layout.patternTracks.size() - 1));
  w.U8(static_cast<uint32_t>(layout.orders.size() - 1));
  w.U16(static_cast<uint32_t>(layout.comment.size()));
  w.U8(static_cast<uint32_t>(layout.samples.size()));
  w.U8(0);
  w.U8(layout.rowsPerTrack);
  w.U8(layout.channels);
  for (uint8_t pan : layout.pans) w.U8(pan);
  for (const MtmSample& sample : layout.samples) {
    w.Text(sample.name, 22);
    w.U32(static_cast<uint32_t>(sample.data.size()));
    w.U32(sample.loopStart);
    w.U32(sample.loopEnd);
    w.U8(sample.finetune);
    w.U8(sample.volume);
    w.U8(sample.attribute);
  }
  for (size_t i = 0; i < 128; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 0);
  for (const std::vector<MtmCell>& track : layout.tracks) {
    Bytes bytes(192, 0);
    for (const MtmCell& cell : track) {
      bytes[3 * cell.row] = static_cast<uint8_t>((cell.pitch << 2) | (cell.instrument >> 4));
      bytes[3 * cell.row + 1] = static_cast<uint8_t>((cell.instrument << 4) | (cell.effect & 0x0F));
      bytes[3 * cell.row + 2] = cell.parameter;
    }
    w.Append(bytes);
  }
  for (const auto& pattern : layout.patternTracks)
    for (uint16_t track : pattern) w.U16(track);
  w.Text(layout.comment, layout.comment.size());
  for (const MtmSample& sample : layout.samples) w.Append(sample.data);
  return out;
}

Bytes Build669(const Layout669& layout) {
  Bytes out;
  Writer w(out);
  w.Text(layout.extended ? "JN" : "if", 2);
  w.Text(layout.message, 108);
  w.U8(static_cast<uint32_t>(layout.samples.size()));
  w.U8(layout.patternCount);
  w.U8(layout.loopOrder);
  for (size_t i = 0; i < 128; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 0xFF);
  for (uint8_t tempo : layout.tempos) w.U8(tempo);
  for (uint8_t last : layout.breaks) w.U8(last);
  for (const Sample669& sample : layout.samples) {
    w.Text(sample.name, 13);
    w.U32(static_cast<uint32_t>(sample.data.size()));
    w.U32(sample.loopStart);
    w.U32(sample.loopEnd);
  }
  const size_t patternStart = out.size();
  out.resize(patternStart + layout.patternCount * 1536);
  for (size_t k = 0; k < layout.patternCount * 512; ++k) {
    out[patternStart + 3 * k] = 0xFF;
    out[patternStart + 3 * k + 2] = 0xFF;
  }
  for (const Cell669& cell : layout.cells) {
    const size_t at = patternStart + cell.pattern * 1536 + (cell.row * 8 + cell.channel) * 3;
    const uint8_t volume = cell.volume < 0 ? 0 : static_cast<uint8_t>(cell.volume);
    if (cell.note >= 0) {
      out[at] = static_cast<uint8_t>((cell.note << 2) | (cell.instrument >> 4));
      out[at + 1] = static_cast<uint8_t>((cell.instrument << 4) | volume);
    } else if (cell.volume >= 0) {
      out[at] = 0xFE;
      out[at + 1] = volume;
    }
    if (cell.command >= 0) out[at + 2] = static_cast<uint8_t>((cell.command << 4) | (cell.value & 0x0F));
  }
  for (const Sample669& sample : layout.samples) w.Append(sample.data);
  return out;
}

Bytes BuildPtm(const PtmLayout& layout) {
  Bytes out;
  Writer w(out);
  w.Text(layout.title, 28);
  w.U8(0x1A);
  w.U16(layout.version);
  w.U8(0);
  w.U16(static_cast<uint32_t>(layout.orders.size()));
  w.U16(static_cast<uint32_t>(layout.samples.size()));
  w.U16(layout.patternCount);
  w.U16(layout.channels);
  w.U16(0);
  w.U16(0);
  w.Text("PTMF", 4);
  w.Text("", 16);
  for (uint8_t pan : layout.pans) w.U8(pan);
  for (size_t i = 0; i < 256; ++i) w.U8(i < layout.orders.size() ? layout.orders[i] : 0xFF);
  const size_t pointers = out.size();
  w.Text("", 256);
  std::vector<size_t> dataAt;
  for (const PtmSample& sample : layout.samples) {
    w.U8(sample.type);
    w.Text(sample.name, 12);
    w.U8(sample.volume);
    w.U16(sample.c4Rate);
    w.U16(0);
    dataAt.push_back(out.size());
    w.U32(0);
    w.U32(static_cast<uint32_t>(sample.values.size()));
    w.U32(sample.loopStart);
    w.U32(sample.loopEnd);
    w.Text("", 14);
    w.Text(sample.name, 28);
    w.Text("PTMS", 4);
  }
  for (unsigned p = 0; p < layout.patternCount; ++p) {
    w.AlignTo16();
    w.PutU16(pointers + 2 * p, static_cast<uint32_t>(out.size() / 16));
    for (unsigned row = 0; row < 64; ++row) {
      for (const PtmCell& cell : layout.cells) {
        if (cell.pattern != p || cell.row != row) continue;
        w.U8((cell.channel & 0x1F) | (cell.note >= 0 ? 0x20 : 0) | (cell.command >= 0 ? 0x40 : 0) |
             (cell.volume >= 0 ? 0x80 : 0));
        if (cell.note >= 0) {
          w.U8(static_cast<uint32_t>(cell.note));
          w.U8(cell.instrument);
        }
        if (cell.command >= 0) {
          w.U8(static_cast<uint32_t>(cell.command));
          w.U8(cell.parameter);
        }
        if (cell.volume >= 0) w.U8(static_cast<uint32_t>(cell.volume));
      }
      w.U8(0);
    }
  }
  for (size_t i = 0; i < layout.samples.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>(out.size());
    for (int k = 0; k < 4; ++k) out[dataAt[i] + k] = static_cast<uint8_t>(at >> (8 * k));
    int8_t previous = 0;
    for (int8_t value : layout.samples[i].values) {
      w.U8(static_cast<uint8_t>(value - previous));
      previous = value;
    }
  }
  return out;
}

}  // namespace zorvan::test_support
