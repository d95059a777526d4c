#pragma once

// What a load learns of each sample beyond the song model, and how the stand-alone player asks
// it to fit the card: which samples a cut file lacks, and which were reduced to fit. The intro
// never plans a fit; it loads with these notes at rest.

#include <array>
#include <cstdint>

#include "player/loader/song.h"

namespace zorvan::player {

struct SampleNote {
  uint8_t seen = 0;           // the loader met this sample (and asked the card for a place)
  uint8_t wide = 0;           // 16-bit data in the file
  uint32_t length = 0;        // bytes that play, as the file gives them
  uint32_t loopLength = 0;    // bytes, 0 = no loop
  uint32_t missingBytes = 0;  // file bytes of its data the file does not hold
  // The fit, planned before a load and kept by it: only the high bytes of 16-bit data, and the
  // rate halved this many times (the voice then steps at 1 / 2^halvings).
  uint8_t to8Bit = 0;
  uint8_t halvings = 0;
  uint8_t placed = 0;  // it got a place on the card
};

struct LoadNotes {
  bool fitPlanned = false;    // the loaders apply each sample's to8Bit and halvings
  bool inSampleData = false;  // a short read now misses sample data of `instrument`.`sample`
  uint8_t instrument = 0;
  uint8_t sample = 0;
  bool cutOutsideSampleData = false;  // a read or seek came up short anywhere else
  uint16_t lostInstruments = 0;       // instruments after a cut of which the file holds nothing
  std::array<std::array<SampleNote, kMaxSamplesPerInstrument>, kMaxInstruments> samples{};

  SampleNote& Of(unsigned instrumentIndex, unsigned slot) {
    return samples[instrumentIndex % kMaxInstruments][slot % kMaxSamplesPerInstrument];
  }
  const SampleNote& Of(unsigned instrumentIndex, unsigned slot) const {
    return samples[instrumentIndex % kMaxInstruments][slot % kMaxSamplesPerInstrument];
  }
  // Halvings the voice of this sample makes up for: none unless a fit is planned.
  uint8_t RateHalvings(unsigned instrumentIndex, unsigned slot) const {
    return fitPlanned ? Of(instrumentIndex, slot).halvings : uint8_t{0};
  }
};

}  // namespace zorvan::player
