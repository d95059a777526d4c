#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/fir_kernel.h"

namespace zorvan::frontend {

// Interleaved stereo floats (full scale ±1) up by an exact small ratio, such as the card's
// 617400/voices Hz to 44100 Hz (voices/14), out as 16-bit samples rounded to nearest. The filter
// is the equiripple one designed for the ratio's phases at build time (sound/fir_prototypes.h):
// flat to 0.45 and at least 90 dB down from 0.5 of the input rate (covered by
// FirResampler.PassbandIsFlatAndInTime and ImagesStayNinetyDbDown). Output
// frame j is input time j × inputHz / outputHz, the first at input time 0. The same input gives
// the same bytes on every processor, AVX-512, AVX2 or neither.
class FirResampler {
 public:
  // The loops: the fastest this processor runs, or one named.
  enum class Path { kFastest, kAvx512, kAvx2, kPlain };

  // Ready for frames at inputHz to come out at outputHz; false unless outputHz / inputHz is an
  // upward ratio with a filter designed for its phases (the card's rates to 44100 Hz) and this
  // processor runs `path`.
  bool Open(double inputHz, double outputHz, Path path = Path::kFastest);
  bool IsOpen() const { return open_; }
  double InputHz() const { return inputHz_; }
  // Appends the frames that `input` yields so far to `output`.
  void Process(std::span<const float> input, std::vector<int16_t>& output);
  // The same for interleaved 32-bit levels, each taken times `scale` (in doubles) to a float on
  // the way in: the bytes of Process on those floats, without a pass of their own.
  void Process(std::span<const int32_t> input, double scale, std::vector<int16_t>& output);
  // The same for `frames` frames that `fill(left, right)` writes straight into the two channels'
  // floats: the bytes of Process on those floats, with no buffer in between.
  template <typename Fill>
  void ProcessFilled(size_t frames, Fill&& fill, std::vector<int16_t>& output) {
    if (!open_) return;
    const size_t held = left_.size();
    left_.resize(held + frames);
    right_.resize(held + frames);
    fill(left_.data() + held, right_.data() + held);
    received_ += static_cast<int64_t>(frames);
    Filter(INT64_MAX, output);
  }
  // Appends the rest, up to the frame at the end of the input's time, and closes.
  void Finish(std::vector<int16_t>& output);
  // Output samples that went past 16 bits and were clipped, over this resampler's life.
  uint64_t ClippedSamples() const { return clipped_; }

  // The most output frames in one run of a ratio looked for (the card's rates to 44100 Hz need up
  // to 31): the coefficients grow with it, to about a third of a megabyte.
  static constexpr int kMaxPhases = 32;

 private:
  template <typename Sample>
  void Append(std::span<const Sample> input, double scale, std::vector<int16_t>& output);
  void Filter(int64_t lastFrame, std::vector<int16_t>& output);

  bool open_ = false;
  double inputHz_ = 0;
  FirBank bank_;
  decltype(&FilterBlocksPlain) filterBlocks_ = FilterBlocksPlain;
  decltype(&ToInt16Plain) toInt16_ = ToInt16Plain;
  std::vector<float> left_;  // inputs from origin_ on
  std::vector<float> right_;
  int64_t origin_ = 0;
  int64_t received_ = 0;   // input frames so far
  int64_t nextBlock_ = 0;  // the first block not yet filtered
  int64_t produced_ = 0;   // output frames so far
  std::vector<float> outLeft_;
  std::vector<float> outRight_;
  uint64_t clipped_ = 0;
};

}  // namespace zorvan::frontend
