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
  // Drops what the filter holds.
  void Close();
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

  soxr* soxr_ = nullptr;
  double inputHz_ = 0;
  double outputHz_ = 0;
  Input input_ = Input::kInt16;
  uint64_t clippedBefore_ = 0;  // by the resamplers closed so far
};

// Rates this close are the same for a listener: frames between them need no resampling.
bool SameRate(double a, double b);

// The card's frames at one fixed rate whatever rate the card runs at: passed through while the
// two agree (SameRate), resampled while they do not. A change of the card's rate flushes the
// resampler first, so no frame is lost on the way.
class FixedRateStream {
 public:
  explicit FixedRateStream(double outputHz = 0) : outputHz_(outputHz) {}

  // Starts afresh at this output rate; what the resampler held is dropped.
  void Restart(double outputHz);
  // Appends what `frames` at `rateHz` give at the fixed rate to `output`; false when the
  // resampler fails.
  bool Convert(std::span<const int16_t> frames, double rateHz, std::vector<int16_t>& output);
  // Appends what the resampler still holds back.
  bool Finish(std::vector<int16_t>& output);

 private:
  double outputHz_;
  StereoResampler resampler_;
};

}  // namespace zorvan::frontend
