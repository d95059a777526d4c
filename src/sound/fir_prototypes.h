#pragma once

#include <span>

namespace zorvan::frontend {

// The resampler's lowpass filters, designed at build time by tools/make_fir_prototypes.cpp. For
// `up` output frames per run of a ratio the filter runs at up × the input rate and spans
// kFirSpanFrames input frames: up × kFirSpanFrames − 1 taps, symmetric about the middle one.
// FirPrototype gives the middle tap and those after it, each times `up` (so every phase sums to
// about 1); empty for an `up` nothing was designed for.
inline constexpr int kFirSpanFrames = 74;
std::span<const float> FirPrototype(int up);

}  // namespace zorvan::frontend
