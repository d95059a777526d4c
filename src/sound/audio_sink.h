#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zorvan::machine {
class Gf1Card;
}

namespace zorvan::frontend {

// Failures of the audio sinks.
enum AudioError : int {
  kAudioOk = 0,
  kAudioOpenFailed = 1,   // the file or the device could not be opened
  kAudioWriteFailed = 2,  // a write to the file failed (disk full, …)
  kAudioResampleFailed = 3,
};

// Where the card's frames go: interleaved stereo 16-bit frames (left, right) at `rateHz`, which
// changes only when the card's active voice count does.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Write(std::span<const int16_t> frames, double rateHz) = 0;
};

// Moves everything the card has rendered up to now into every sink; `scratch` is reused between
// calls so the steady state allocates nothing.
void DrainCard(machine::Gf1Card& card, std::vector<int16_t>& scratch, std::span<AudioSink* const> sinks);

}  // namespace zorvan::frontend
