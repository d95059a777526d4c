#pragma once

#include "support/module_builder.h"

namespace zorvan::bench {

// A wide XM for the speed measures: `channels` channels (1 to 32) all sounding, looping 8-bit and
// a few 16-bit samples at rates from 8 to 44 kHz played over three octaves, so the card steps
// from a fraction of a sample to several a frame, with new notes, volume changes and pans on
// every channel as a song has them.
test_support::Bytes BuildWideXm(int channels);

}  // namespace zorvan::bench
