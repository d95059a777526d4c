#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct soxr;

namespace zorvan::frontend {

// Interleaved stereo frames from one rate to another (libsoxr, high quality), out as 16-bit
// samples. In come 16-bit samples, or floats with full scale ±1 that are rounded to 16 bits only
// on the way out.
class StereoResampler {
 public:
  StereoResampler() = default;
  StereoResampler(const StereoResampler&) = delete;
  StereoResampler& operator=(const StereoResampler&) = delete;
  ~StereoResampler();

  enum class Input { kInt16, kFloat };

  // Ready for frames at inputHz to come out at outputHz; false when libsoxr refuses.
  bool Open(double inputHz, double outputHz, Input input = Input::kInt16);
  bool IsOpen() const { return soxr_ != nullptr; }
  double InputHz() const { return inputHz_; }
  // Appends the frames that `input` yields so far to `output`; the type must be the one opened.
  bool Process(std::span<const int16_t> input, std::vector<int16_t>& output);
  bool Process(std::span<const float> input, std::vector<int16_t>& output);
  // Appends what is still held back (the filter's delay) and closes.
  bool Finish(std::vector<int16_t>& output);
  // Output samples that went past 16 bits and were clipped, over this resampler's life.
  uint64_t ClippedSamples() const;

 private:
  bool Run(const void* input, size_t frames, std::vector<int16_t>& output);
  void Close();

  soxr* soxr_ = nullptr;
  double inputHz_ = 0;
  double outputHz_ = 0;
  Input input_ = Input::kInt16;
  uint64_t clippedBefore_ = 0;  // by the resamplers closed so far
};

// Rates this close are the same for a listener: frames between them need no resampling.
bool SameRate(double a, double b);

}  // namespace zorvan::frontend
