#include "wide_song/wide_xm.h"

#include <cmath>
#include <numbers>

namespace zorvan::bench {

namespace {

using test_support::XmCell;
using test_support::XmInstrument;
using test_support::XmLayout;
using test_support::XmPattern;
using test_support::XmSample;

// A looping sample of `length` values: a sine with a harmonic, a saw or a noise, by `kind`.
XmSample MakeSample(int kind, int length, bool wide, int8_t relativeNote) {
  XmSample sample;
  sample.is16Bit = wide;
  sample.relativeNote = relativeNote;
  sample.loopType = kind == 3 ? 2 : 1;
  const int bytesPerValue = wide ? 2 : 1;
  sample.loopStart = static_cast<uint32_t>(length / 4 * bytesPerValue);
  sample.loopLength = static_cast<uint32_t>((length - length / 4) * bytesPerValue);
  const double full = wide ? 30000 : 117;
  uint32_t noise = 777u + static_cast<uint32_t>(kind);
  for (int i = 0; i < length; ++i) {
    const double phase = 2 * std::numbers::pi * i / 64.0;
    double value = 0;
    switch (kind % 4) {
      case 0:
        value = 0.7 * std::sin(phase) + 0.3 * std::sin(3 * phase);
        break;
      case 1:
        value = (i % 64) / 32.0 - 1;
        break;
      case 2:
        noise = noise * 1103515245u + 12345u;
        value = static_cast<double>(noise >> 16 & 0xFFFF) / 32768.0 - 1;
        break;
      default:
        value = std::sin(phase) * std::exp(-i / double(length));
        break;
    }
    sample.values.push_back(static_cast<int32_t>(std::lround(full * value)));
  }
  return sample;
}

// Channel c plays every 4 to 11 rows, cycling its instrument, note, volume and pan.
XmPattern MakePattern(int index, int channels, int instruments) {
  XmPattern pattern;
  for (int c = 0; c < channels; ++c) {
    const int every = 4 + (c * 3 + index) % 8;
    for (int row = (c + index) % every; row < 64; row += every) {
      const int n = row / every + c + index * 5;
      XmCell cell;
      cell.row = static_cast<unsigned>(row);
      cell.channel = static_cast<unsigned>(c);
      cell.note = static_cast<uint8_t>(37 + (n * 7 + c * 5) % 37);  // C-3 .. C-6
      cell.instrument = static_cast<uint8_t>(1 + (c + n) % instruments);
      cell.volume = static_cast<uint8_t>(0x18 + (n * 13 + c) % 0x29);  // set volume 8..48
      cell.effect = n % 3 == 0 ? 0x08 : 0x0A;                          // pan, or a volume slide
      cell.parameter = static_cast<uint8_t>(n % 3 == 0 ? (c * 37 + n * 11) & 0xFF : (n % 2 ? 0x02 : 0x20));
      pattern.cells.push_back(cell);
    }
  }
  return pattern;
}

}  // namespace

test_support::Bytes BuildWideXm(int channels) {
  XmLayout layout;
  layout.title = "wide speed measure";
  layout.channels = static_cast<uint16_t>(channels);
  // Recorded at about 8, 16, 22 and 44 kHz (relative notes 0, +12, +17, +29).
  constexpr int8_t kRelativeNotes[] = {0, 12, 17, 29, 12, 17, 0, 29};
  constexpr int kInstruments = 8;
  for (int i = 0; i < kInstruments; ++i) {
    XmInstrument instrument;
    instrument.samples.push_back(MakeSample(i, 2048 + 512 * i, i == 4 || i == 6, kRelativeNotes[i]));
    layout.instruments.push_back(instrument);
  }
  layout.patterns.clear();
  layout.orders.clear();
  for (int p = 0; p < 4; ++p) {
    layout.patterns.push_back(MakePattern(p, channels, kInstruments));
    layout.orders.push_back(static_cast<uint8_t>(p));
  }
  return BuildXm(layout);
}

}  // namespace zorvan::bench
