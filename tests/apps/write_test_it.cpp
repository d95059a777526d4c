// Writes the IT module the zorvan-play command-line tests load: a drum kit of 20 samples, one a
// key at C-5, whose notes go on in the background; a plain instrument playing one of the kit's
// samples; and a message of two lines.
//   write_test_it OUT.it

#include <cmath>
#include <cstdio>
#include <fstream>

#include "support/it_builder.h"

using zorvan::test_support::ItCellSpec;
using zorvan::test_support::ItInstrumentSpec;
using zorvan::test_support::ItLayout;
using zorvan::test_support::ItSampleSpec;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_test_it OUT.it\n");
    return 2;
  }
  constexpr unsigned kKitSamples = 20, kFirstNote = 48;
  ItLayout layout;
  layout.flags = 0x0D;  // stereo, instruments, linear slides
  layout.message = "drum kit\rtwenty samples";
  ItInstrumentSpec kit;
  kit.name = "kit";
  kit.sample = 0;         // keys outside the kit are empty
  kit.newNoteAction = 1;  // notes go on
  for (unsigned k = 0; k < kKitSamples; ++k) {
    ItSampleSpec sample;
    sample.name = "drum " + std::to_string(k + 1);
    for (unsigned t = 0; t < 2000 + 100 * k; ++t)
      sample.values.push_back(
          static_cast<int32_t>(100 * std::sin(t * (0.05 + 0.01 * k)) * std::exp(-t / 800.0)));
    layout.samples.push_back(sample);
    kit.noteTable.push_back({kFirstNote + k, {60, static_cast<uint8_t>(k + 1)}});
  }
  ItInstrumentSpec lead;
  lead.name = "lead";
  lead.sample = 3;
  layout.instruments = {kit, lead};
  for (unsigned row = 0; row < 32; ++row) {
    ItCellSpec drum;
    drum.row = row;
    drum.note = static_cast<int>(kFirstNote + (row * 7) % kKitSamples);
    drum.instrument = 1;
    layout.cells.push_back(drum);
  }
  ItCellSpec note;
  note.channel = 1;
  note.note = 60;
  note.instrument = 2;
  layout.cells.push_back(note);
  const zorvan::test_support::Bytes bytes = zorvan::test_support::BuildIt(layout);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
