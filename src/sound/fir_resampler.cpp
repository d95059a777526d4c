#include "sound/fir_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <type_traits>

#include "machine/avx2_clones.h"
#include "sound/fir_prototypes.h"

namespace zorvan::frontend {

namespace {

// The bank for `up` outputs per `down` inputs, from the filter designed for `up` phases. Output
// j reads kFirSpanFrames inputs from floor(j × down / up) − kFirSpanFrames / 2 + 1 on; input i
// weighs the filter's tap (j × down − i × up) away from its middle, nothing past its ends.
FirBank MakeBank(int64_t up, int64_t down, std::span<const float> prototype) {
  // A block's outputs lie within kBlockFrames inputs, so each output vector's span overlaps
  // every other's, as the AVX2 and AVX-512 loops take for granted.
  static_assert(kFirSpanFrames > kBlockFrames);
  FirBank bank;
  bank.up = up;
  bank.down = down;
  bank.firstOffset = 1 - kFirSpanFrames / 2;
  bank.patterns = static_cast<int>(up / std::gcd(up, int64_t{kBlockFrames}));
  const auto base = [&](int64_t frame) { return frame * down / up; };
  int64_t spread = 0;
  for (int64_t pattern = 0; pattern < bank.patterns; ++pattern) {
    spread = std::max(spread, base(kBlockFrames * pattern + kBlockFrames - 1) - base(kBlockFrames * pattern));
  }
  bank.inputs = static_cast<int>(kFirSpanFrames + spread);
  bank.coefficients.assign(static_cast<size_t>(bank.patterns) * bank.inputs * kBlockFrames, 0.0f);
  float* coefficients = bank.coefficients.data();
  for (int64_t pattern = 0; pattern < bank.patterns; ++pattern, coefficients += bank.inputs * kBlockFrames) {
    for (int k = 0; k < kBlockFrames; ++k) {
      const int64_t frame = kBlockFrames * pattern + k;
      const int64_t first = base(frame) - base(kBlockFrames * pattern);
      const int64_t offset = frame * down % up;  // after its base input, in taps
      for (int u = 0; u < kFirSpanFrames; ++u) {
        const auto tap = static_cast<size_t>(std::abs(offset + (kFirSpanFrames / 2 - 1 - u) * up));
        coefficients[(first + u) * kBlockFrames + k] = tap < prototype.size() ? prototype[tap] : 0.0f;
      }
      if (k % kVectorFrames == 0) bank.vectorInputs.push_back({static_cast<int32_t>(first), 0});
      bank.vectorInputs.back()[1] = static_cast<int32_t>(first + kFirSpanFrames);
    }
  }
  return bank;
}

// The ratio outputHz / inputHz as up / down in lowest terms, up to kMaxPhases; {0, 0} if none.
std::pair<int64_t, int64_t> ExactRatio(double inputHz, double outputHz) {
  for (int64_t down = 1; down <= FirResampler::kMaxPhases; ++down) {
    const double up = std::round(double(down) * outputHz / inputHz);
    if (up >= 1 && std::abs(up * inputHz - double(down) * outputHz) <= 1e-9 * outputHz * double(down)) {
      return {static_cast<int64_t>(up), down};
    }
  }
  return {0, 0};
}

}  // namespace

bool FirResampler::Open(double inputHz, double outputHz, Path path) {
  open_ = false;
  if (!(inputHz > 0) || !(outputHz > 0)) return false;
  const auto [up, down] = ExactRatio(inputHz, outputHz);
  const std::span<const float> prototype = FirPrototype(static_cast<int>(up));
  if (up <= down || prototype.empty()) return false;
  if (path == Path::kFastest) {
    path = FirAvx512Available() ? Path::kAvx512 : FirAvx2Available() ? Path::kAvx2 : Path::kPlain;
  }
  switch (path) {
    case Path::kAvx512:
      if (!FirAvx512Available()) return false;
      filterBlocks_ = FilterBlocksAvx512;
      toInt16_ = ToInt16Avx512;
      break;
    case Path::kAvx2:
      if (!FirAvx2Available()) return false;
      filterBlocks_ = FilterBlocksAvx2;
      toInt16_ = ToInt16Avx2;
      break;
    case Path::kFastest:  // chosen above
    case Path::kPlain:
      filterBlocks_ = FilterBlocksPlain;
      toInt16_ = ToInt16Plain;
  }
  bank_ = MakeBank(up, down, prototype);
  // Before the first input, silence as far back as the first block reads.
  origin_ = BlockFirstInput(bank_, 0);
  left_.assign(static_cast<size_t>(-origin_), 0.0f);
  right_.assign(static_cast<size_t>(-origin_), 0.0f);
  received_ = 0;
  nextBlock_ = 0;
  produced_ = 0;
  inputHz_ = inputHz;
  open_ = true;
  return true;
}

namespace {

// Interleaved levels times `scale` into the two channels' floats. The AVX2 clone is chosen at
// load time where the processor has it; both round the same.
ZORVAN_AVX2_CLONES void SplitScaled(const int32_t* input, size_t frames, double scale, float* left,
                                    float* right) {
  for (size_t i = 0; i < frames; ++i) {
    left[i] = static_cast<float>(input[2 * i] * scale);
    right[i] = static_cast<float>(input[2 * i + 1] * scale);
  }
}

}  // namespace

template <typename Sample>
void FirResampler::Append(std::span<const Sample> input, double scale, std::vector<int16_t>& output) {
  const size_t frames = input.size() / 2;
  ProcessFilled(
      frames,
      [&](float* left, float* right) {
        if constexpr (std::is_same_v<Sample, float>) {
          for (size_t i = 0; i < frames; ++i) {
            left[i] = input[2 * i];
            right[i] = input[2 * i + 1];
          }
        } else {
          SplitScaled(input.data(), frames, scale, left, right);
        }
      },
      output);
}

void FirResampler::Process(std::span<const float> input, std::vector<int16_t>& output) {
  Append(input, 1, output);
}

void FirResampler::Process(std::span<const int32_t> input, double scale, std::vector<int16_t>& output) {
  Append(input, scale, output);
}

void FirResampler::Finish(std::vector<int16_t>& output) {
  if (!open_) return;
  // Every output whose time lies inside the input, the input followed by silence.
  const int64_t total = (received_ * bank_.up + bank_.down - 1) / bank_.down;
  const int64_t blocks = (total + kBlockFrames - 1) / kBlockFrames;
  if (blocks > nextBlock_) {
    const auto size = static_cast<size_t>(BlockFirstInput(bank_, blocks - 1) + bank_.inputs - origin_);
    left_.resize(std::max(size, left_.size()), 0.0f);
    right_.resize(std::max(size, right_.size()), 0.0f);
    Filter(total, output);
  }
  open_ = false;
  left_.clear();
  right_.clear();
}

// Filters every block whose inputs are all here and appends its frames, up to frame `lastFrame`.
void FirResampler::Filter(int64_t lastFrame, std::vector<int16_t>& output) {
  const int64_t end = origin_ + static_cast<int64_t>(left_.size());
  int64_t blocks = 0;
  while (BlockFirstInput(bank_, nextBlock_ + blocks) + bank_.inputs <= end) ++blocks;
  if (blocks == 0) return;
  outLeft_.resize(static_cast<size_t>(blocks) * kBlockFrames);
  outRight_.resize(static_cast<size_t>(blocks) * kBlockFrames);
  filterBlocks_(bank_, left_.data(), right_.data(), origin_, nextBlock_, blocks, outLeft_.data(),
                outRight_.data());
  nextBlock_ += blocks;
  const int64_t frames = std::min(blocks * kBlockFrames, lastFrame - produced_);
  const size_t first = output.size();
  output.resize(first + 2 * static_cast<size_t>(frames));
  clipped_ += toInt16_(outLeft_.data(), outRight_.data(), static_cast<size_t>(frames), output.data() + first);
  produced_ += frames;
  const int64_t keep = BlockFirstInput(bank_, nextBlock_);
  left_.erase(left_.begin(), left_.begin() + (keep - origin_));
  right_.erase(right_.begin(), right_.begin() + (keep - origin_));
  origin_ = keep;
}

}  // namespace zorvan::frontend
