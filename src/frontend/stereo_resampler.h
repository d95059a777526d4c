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
  // Drops what the filter holds.
  void Close();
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

// The card's frames at one fixed rate whatever rate the card runs at: passed through while the
// two agree (within 0.01 %, the same for a listener), resampled while they do not. A change of
// the card's rate flushes the resampler first, so no frame is lost on the way.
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
