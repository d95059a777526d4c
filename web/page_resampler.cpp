// The page's stand-in for the libsoxr resampler, which has no WebAssembly build here. The page
// plays and renders at 44100 Hz only, which the gain stage reaches from every rate of the card
// with a filter of its own; a resampler asked for anyway refuses to open.
#include "sound/stereo_resampler.h"

#include <cmath>

namespace zorvan::frontend {

StereoResampler::~StereoResampler() = default;
void StereoResampler::Close() {}
bool SameRate(double a, double b) { return std::abs(a - b) <= b * 1e-4; }
bool StereoResampler::Open(double inputHz, double outputHz, Input input) {
  (void)inputHz;
  (void)outputHz;
  (void)input;
  return false;
}
bool StereoResampler::Process(std::span<const int16_t> input, std::vector<int16_t>& output) {
  (void)input;
  (void)output;
  return false;
}
bool StereoResampler::Process(std::span<const float> input, std::vector<int16_t>& output) {
  (void)input;
  (void)output;
  return false;
}
bool StereoResampler::Finish(std::vector<int16_t>& output) {
  (void)output;
  return false;
}
uint64_t StereoResampler::ClippedSamples() const { return 0; }

}  // namespace zorvan::frontend
