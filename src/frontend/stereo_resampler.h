#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct soxr;

namespace zorvan::frontend {

// Interleaved stereo 16-bit frames from one rate to another (libsoxr, high quality).
class StereoResampler {
 public:
  StereoResampler() = default;
  StereoResampler(const StereoResampler&) = delete;
  StereoResampler& operator=(const StereoResampler&) = delete;
  ~StereoResampler();

  // Ready for frames at inputHz to come out at outputHz; false when libsoxr refuses.
  bool Open(double inputHz, double outputHz);
  bool IsOpen() const { return soxr_ != nullptr; }
  double InputHz() const { return inputHz_; }
  // Appends the frames that `input` yields so far to `output`.
  bool Process(std::span<const int16_t> input, std::vector<int16_t>& output);
  // Appends what is still held back (the filter's delay) and closes.
  bool Finish(std::vector<int16_t>& output);

 private:
  bool Run(const int16_t* input, size_t frames, std::vector<int16_t>& output);

  soxr* soxr_ = nullptr;
  double inputHz_ = 0;
  double outputHz_ = 0;
};

}  // namespace zorvan::frontend
