#include "frontend/fir_resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace zorvan::frontend {

namespace {

constexpr int kLanes = 8;
// The filter's span in input frames and its Kaiser window's shape, found by measuring the response
// (FirResampler.ImagesStayNinetyDbDown): within 0.03 dB up to 0.45 of the input rate and 93 dB
// down from 0.5 on. The cutoff sits below the middle of that transition, where the passband has
// room to spare and the stopband has none.
constexpr int kSpanFrames = 106;
constexpr double kStopbandDb = 93;
constexpr double kCutoff = 0.472;  // of the input rate

double BesselI0(double x) {
  double sum = 1;
  double term = 1;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The windowed sinc's weight for an input `t` frames before the output's time.
double Kernel(double t) {
  constexpr double kHalfSpan = kSpanFrames / 2.0;
  constexpr double kBeta = 0.1102 * (kStopbandDb - 8.7);
  const double ratio = t / kHalfSpan;
  if (std::abs(ratio) > 1) return 0;
  const double x = std::numbers::pi * 2 * kCutoff * t;
  const double sinc = x == 0 ? 1 : std::sin(x) / x;
  return 2 * kCutoff * sinc * BesselI0(kBeta * std::sqrt(1 - ratio * ratio)) / BesselI0(kBeta);
}

// The bank for `up` outputs per `down` inputs. Output j reads kSpanFrames inputs from
// floor(j × down / up) − kSpanFrames / 2 + 1 on; in a group, lane k's run starts base_k − k
// inputs after lane 0's run moved by k, which the lane's coefficients make up by starting later.
FirBank MakeBank(int64_t up, int64_t down) {
  FirBank bank;
  bank.up = up;
  bank.down = down;
  bank.patterns = static_cast<int>(up / std::gcd(up, int64_t{kLanes}));
  struct Lane {
    int64_t base;   // the lane's base input, from the group's
    double offset;  // the output's time after its base input, in input frames
  };
  std::vector<std::array<Lane, kLanes>> lanes(static_cast<size_t>(bank.patterns));
  std::vector<int64_t> lead(static_cast<size_t>(bank.patterns));  // max of k − base_k
  int64_t mostLead = 0;
  for (int pattern = 0; pattern < bank.patterns; ++pattern) {
    const int64_t groupBase = kLanes * pattern * down / up;
    for (int k = 0; k < kLanes; ++k) {
      const int64_t position = (kLanes * pattern + k) * down;
      lanes[pattern][k] = {position / up - groupBase, double(position % up) / double(up)};
      lead[pattern] = std::max(lead[pattern], k - lanes[pattern][k].base);
    }
    mostLead = std::max(mostLead, lead[pattern]);
  }
  bank.taps = static_cast<int>((kSpanFrames + mostLead + 3) / 4 * 4);
  bank.coefficients.assign(static_cast<size_t>(bank.patterns) * bank.taps * kLanes, 0.0f);
  for (int pattern = 0; pattern < bank.patterns; ++pattern) {
    bank.firstInput.push_back(static_cast<int32_t>(1 - kSpanFrames / 2 - lead[pattern]));
    float* const coefficients = bank.coefficients.data() + static_cast<size_t>(pattern) * bank.taps * kLanes;
    for (int k = 0; k < kLanes; ++k) {
      const Lane lane = lanes[pattern][k];
      const int64_t shift = lane.base - k + lead[pattern];
      for (int u = 0; u < kSpanFrames; ++u) {
        const double t = lane.offset + kSpanFrames / 2 - 1 - u;
        coefficients[(u + shift) * kLanes + k] = static_cast<float>(Kernel(t));
      }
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

// Rounds to 16 bits, halves to even, clipping and counting what goes past. Adding and taking
// away 1.5 × 2^23 leaves no fraction bits for |value| < 2^22, which the clamp keeps.
uint64_t ToInt16(const float* left, const float* right, size_t frames, int16_t* out) {
  constexpr float kShift = 12582912.0f;
  uint64_t clipped = 0;
  for (size_t i = 0; i < frames; ++i) {
    for (const float sample : {left[i], right[i]}) {
      const float value = (std::clamp(sample * 32768.0f, -65536.0f, 65536.0f) + kShift) - kShift;
      clipped += (value > 32767.0f) + (value < -32768.0f);
      *out++ = static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    }
  }
  return clipped;
}

}  // namespace

bool FirResampler::Open(double inputHz, double outputHz, Path path) {
  open_ = false;
  if (!(inputHz > 0) || !(outputHz > 0)) return false;
  const auto [up, down] = ExactRatio(inputHz, outputHz);
  if (up <= down || up > kMaxPhases) return false;
  bank_ = MakeBank(up, down);
  avx2_ = path == Path::kFastest && FirAvx2Available();
  // Before the first input, silence as far back as the first group reads.
  origin_ = GroupFirstInput(bank_, 0) - kLanes;
  left_.assign(static_cast<size_t>(-origin_), 0.0f);
  right_.assign(static_cast<size_t>(-origin_), 0.0f);
  received_ = 0;
  nextGroup_ = 0;
  produced_ = 0;
  inputHz_ = inputHz;
  open_ = true;
  return true;
}

void FirResampler::Process(std::span<const float> input, std::vector<int16_t>& output) {
  if (!open_) return;
  const size_t frames = input.size() / 2;
  const size_t held = left_.size();
  left_.resize(held + frames);
  right_.resize(held + frames);
  for (size_t i = 0; i < frames; ++i) {
    left_[held + i] = input[2 * i];
    right_[held + i] = input[2 * i + 1];
  }
  received_ += static_cast<int64_t>(frames);
  Filter(INT64_MAX, output);
}

void FirResampler::Finish(std::vector<int16_t>& output) {
  if (!open_) return;
  // Every output whose time lies inside the input, the input followed by silence.
  const int64_t total = (received_ * bank_.up + bank_.down - 1) / bank_.down;
  const int64_t groups = (total + kLanes - 1) / kLanes;
  if (groups > nextGroup_) {
    const int64_t end = GroupEndInput(bank_, groups - 1);
    const size_t size = static_cast<size_t>(std::max(end - origin_, static_cast<int64_t>(left_.size())));
    left_.resize(size, 0.0f);
    right_.resize(size, 0.0f);
    Filter(total, output);
  }
  open_ = false;
  left_.clear();
  right_.clear();
}

// Filters every group whose inputs are all here and appends its frames, up to frame `lastFrame`.
void FirResampler::Filter(int64_t lastFrame, std::vector<int16_t>& output) {
  const int64_t end = origin_ + static_cast<int64_t>(left_.size());
  int64_t groups = 0;
  while (GroupEndInput(bank_, nextGroup_ + groups) <= end) ++groups;
  if (groups == 0) return;
  outLeft_.resize(static_cast<size_t>(groups) * kLanes);
  outRight_.resize(static_cast<size_t>(groups) * kLanes);
  (avx2_ ? FilterGroupsAvx2 : FilterGroupsPlain)(bank_, left_.data(), right_.data(), origin_, nextGroup_, groups,
                                                 outLeft_.data(), outRight_.data());
  nextGroup_ += groups;
  const int64_t frames = std::min(groups * kLanes, lastFrame - produced_);
  const size_t first = output.size();
  output.resize(first + 2 * static_cast<size_t>(frames));
  clipped_ += ToInt16(outLeft_.data(), outRight_.data(), static_cast<size_t>(frames), output.data() + first);
  produced_ += frames;
  // Later groups read from at most kLanes − 1 inputs before the next group's first.
  const int64_t keep = std::max(origin_, GroupFirstInput(bank_, nextGroup_) - (kLanes - 1));
  left_.erase(left_.begin(), left_.begin() + (keep - origin_));
  right_.erase(right_.begin(), right_.begin() + (keep - origin_));
  origin_ = keep;
}

}  // namespace zorvan::frontend
