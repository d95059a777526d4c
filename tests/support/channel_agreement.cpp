#include "support/channel_agreement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zorvan::test {
namespace {

struct WindowLevels {
  std::vector<double> left;  // RMS, full scale = 1
  std::vector<double> right;
};

WindowLevels LevelsOf(std::span<const int16_t> frames, double rateHz, double windowSeconds) {
  WindowLevels levels;
  const size_t window = std::max<size_t>(1, static_cast<size_t>(std::lround(rateHz * windowSeconds)));
  const size_t frameCount = frames.size() / 2;
  for (size_t start = 0; start + window <= frameCount; start += window) {
    double left = 0;
    double right = 0;
    for (size_t i = start; i < start + window; ++i) {
      const double l = frames[2 * i] / 32768.0;
      const double r = frames[2 * i + 1] / 32768.0;
      left += l * l;
      right += r * r;
    }
    levels.left.push_back(std::sqrt(left / window));
    levels.right.push_back(std::sqrt(right / window));
  }
  return levels;
}

}  // namespace

ChannelAgreement MeasureChannelAgreement(std::span<const int16_t> frames, double rateHz) {
  const WindowLevels levels = LevelsOf(frames, rateHz, kAgreementWindowSeconds);
  double loudest = 0;
  for (size_t i = 0; i < levels.left.size(); ++i)
    loudest = std::max({loudest, levels.left[i], levels.right[i]});
  ChannelAgreement result;
  // Below a sample's last bit nothing sounds, however quiet the rest.
  const double threshold = std::max(loudest * std::pow(10.0, -kSoundingRangeDb / 20), 2.0 / 32768);
  double sumL = 0, sumR = 0, sumLL = 0, sumRR = 0, sumLR = 0;
  for (size_t i = 0; i < levels.left.size(); ++i) {
    const double l = levels.left[i];
    const double r = levels.right[i];
    if (std::max(l, r) < threshold) continue;
    ++result.soundingWindows;
    sumL += l;
    sumR += r;
    sumLL += l * l;
    sumRR += r * r;
    sumLR += l * r;
  }
  if (result.soundingWindows == 0) return result;
  const double n = result.soundingWindows;
  const double varianceL = sumLL - sumL * sumL / n;
  const double varianceR = sumRR - sumR * sumR / n;
  const double covariance = sumLR - sumL * sumR / n;
  // Two steady sides (levels that move by less than kSteadyVariation of their mean) agree in
  // shape, as two steady tones do; their level still decides. One steady side against one that
  // moves is measured as it is.
  const auto steady = [n](double variance, double sum) {
    return variance <= 0 || std::sqrt(variance / n) < kSteadyVariation * (sum / n);
  };
  if (steady(varianceL, sumL) && steady(varianceR, sumR)) {
    result.correlation = 1;
  } else if (varianceL <= 0 || varianceR <= 0) {
    result.correlation = 0;
  } else {
    result.correlation = covariance / std::sqrt(varianceL * varianceR);
  }
  result.levelDb = sumLL == 0 ? -200 : sumRR == 0 ? 200 : 10 * std::log10(sumLL / sumRR);
  return result;
}

double LoudestWindowDb(std::span<const int16_t> frames, double rateHz, double windowSeconds) {
  const WindowLevels levels = LevelsOf(frames, rateHz, windowSeconds);
  double loudest = 0;
  for (size_t i = 0; i < levels.left.size(); ++i)
    loudest = std::max({loudest, levels.left[i], levels.right[i]});
  return loudest > 0 ? 20 * std::log10(loudest) : -200;
}

}  // namespace zorvan::test
