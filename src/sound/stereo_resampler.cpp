#include "sound/stereo_resampler.h"

#include <soxr.h>

#include <cmath>

namespace zorvan::frontend {

StereoResampler::~StereoResampler() { Close(); }

void StereoResampler::Close() {
  if (soxr_ == nullptr) return;
  clippedBefore_ += *soxr_num_clips(soxr_);
  soxr_delete(soxr_);
  soxr_ = nullptr;
}

bool SameRate(double a, double b) { return std::abs(a - b) <= b * 1e-4; }

bool StereoResampler::Open(double inputHz, double outputHz, Input input) {
  Close();
  if (!(inputHz > 0) || !(outputHz > 0)) return false;
  // The resampler's dither is seeded from the clock and its own address, so it would make every
  // render differ from the last; without it the output is a function of the input alone.
  soxr_io_spec_t io = soxr_io_spec(input == Input::kFloat ? SOXR_FLOAT32_I : SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(inputHz, outputHz, 2, &error, &io, &quality, &runtime);
  if (error != nullptr) {
    if (soxr_ != nullptr) soxr_delete(soxr_);
    soxr_ = nullptr;
    return false;
  }
  inputHz_ = inputHz;
  outputHz_ = outputHz;
  input_ = input;
  return true;
}

// Feeds `frames` (nullptr: the end of input) and collects everything that comes out.
bool StereoResampler::Run(const void* input, size_t frames, std::vector<int16_t>& output) {
  if (soxr_ == nullptr) return false;
  const size_t frameBytes = input_ == Input::kFloat ? 2 * sizeof(float) : 2 * sizeof(int16_t);
  size_t consumed = 0;
  for (;;) {
    const size_t room = static_cast<size_t>(double(frames - consumed) * outputHz_ / inputHz_) + 256;
    const size_t first = output.size();
    output.resize(first + 2 * room);
    size_t taken = 0;
    size_t produced = 0;
    const void* at = input == nullptr ? nullptr : static_cast<const char*>(input) + frameBytes * consumed;
    const soxr_error_t error =
        soxr_process(soxr_, at, frames - consumed, &taken, output.data() + first, room, &produced);
    output.resize(first + 2 * produced);
    if (error != nullptr) return false;
    consumed += taken;
    // Done once the input is used up and the output buffer was not filled to the brim.
    if (consumed >= frames && produced < room) return true;
  }
}

bool StereoResampler::Process(std::span<const int16_t> input, std::vector<int16_t>& output) {
  if (input_ != Input::kInt16) return false;
  if (input.empty()) return soxr_ != nullptr;
  return Run(input.data(), input.size() / 2, output);
}

bool StereoResampler::Process(std::span<const float> input, std::vector<int16_t>& output) {
  if (input_ != Input::kFloat) return false;
  if (input.empty()) return soxr_ != nullptr;
  return Run(input.data(), input.size() / 2, output);
}

uint64_t StereoResampler::ClippedSamples() const {
  return clippedBefore_ + (soxr_ == nullptr ? 0 : *soxr_num_clips(soxr_));
}

bool StereoResampler::Finish(std::vector<int16_t>& output) {
  const bool ok = Run(nullptr, 0, output);
  Close();
  return ok;
}

bool FixedRateStream::Convert(std::span<const int16_t> frames, double rateHz, std::vector<int16_t>& output) {
  if (SameRate(rateHz, outputHz_)) {
    const bool flushed = Finish(output);
    output.insert(output.end(), frames.begin(),
                  frames.begin() + static_cast<ptrdiff_t>(frames.size() / 2 * 2));
    return flushed;
  }
  bool ok = true;
  if (!resampler_.IsOpen() || resampler_.InputHz() != rateHz) {
    ok = Finish(output);
    if (!resampler_.Open(rateHz, outputHz_)) return false;
  }
  return resampler_.Process(frames, output) && ok;
}

void FixedRateStream::Restart(double outputHz) {
  resampler_.Close();
  outputHz_ = outputHz;
}

bool FixedRateStream::Finish(std::vector<int16_t>& output) {
  return !resampler_.IsOpen() || resampler_.Finish(output);
}

}  // namespace zorvan::frontend
