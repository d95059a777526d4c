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
      events[cell.pattern * 64 + cell.row] = {cell.note, cell.sample,
                                              static_cast<uint8_t>((cell.effect1 << 4) | (cell.effect2 & 0x0F)),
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

}  // namespace zorvan::test_support
