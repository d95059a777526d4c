#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zorvan::machine {
class Gf1Card;
}

namespace zorvan::web {

// The card's output as the page's audio wants it: interleaved stereo floats in -1..1 at the
// audio context's rate. At the card's own rate every frame passes through unchanged (one frame
// late); at another rate frames are interpolated linearly between neighbours, which is enough
// for a page and keeps the build free of a resampling library.
class PageAudio {
 public:
  // Appends to `out` everything the card rendered since the last call.
  void Drain(machine::Gf1Card& card, double outputHz, std::vector<float>& out);
  // The same for frames already taken from the card.
  void Resample(std::span<const int16_t> frames, double inputHz, double outputHz, std::vector<float>& out);

 private:
  std::vector<int16_t> scratch_;
  float previous_[2] = {0, 0};  // the last input frame of the previous call
  double position_ = 0;         // of the next output frame, in input frames from `previous_`
};

}  // namespace zorvan::web
