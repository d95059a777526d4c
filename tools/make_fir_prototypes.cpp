// Designs the lowpass filters zorvan-play's fixed-ratio resampler uses to take the card's output
// (617400/voices Hz, 15 to 32 voices) up to 44100 Hz, and writes them as a C++ source:
//   make_fir_prototypes OUTPUT.cpp
//
// For `up` output frames per run of the ratio the filter runs at up × the card's rate and spans
// kFirSpanFrames of the card's frames: up × kFirSpanFrames − 1 taps, symmetric, so its delay is a whole
// number of taps and the output keeps the input's time. It is equiripple (Parks-McClellan's
// exchange): flat within ±0.1 dB up to 0.45 of the card's rate, at least 90 dB down from 0.5 of it
// up to the filter's own Nyquist rate, where a windowed sinc of the same quality needs about 40%
// more taps. Each design is checked on a fine grid of its own; one that misses is an error.
//
// Everything is arithmetic in doubles, the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <numbers>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

#include "sound/fir_prototypes.h"

namespace {

using zorvan::frontend::kFirSpanFrames;
constexpr double kPassEdge = 0.45;  // of the card's rate
constexpr double kStopEdge = 0.5;
// The stopband's weight against the passband's: the passband ripple comes out near 0.07 dB and
// the stopband near 94 dB, both inside their bounds with room.
constexpr double kStopWeight = 400;
// Grid points per extremal frequency, in the order tried: the exchange can lose its alternation
// on a grid that happens to suit it badly, and another density then settles.
constexpr int kGridDensities[] = {12, 8, 16, 10, 14, 20};
constexpr double kMostRippleDb = 0.1;
constexpr double kLeastRejectionDb = 92;

// A linear-phase lowpass of 2 × half + 1 taps, equiripple in its two bands (frequencies in cycles
// per tap); empty if the exchange does not settle.
std::vector<double> DesignLowpass(int half, double passEdge, double stopEdge, double stopWeight,
                                  int density) {
  const int cosines = half + 1;
  std::vector<double> grid;  // as x = cos(2π f)
  std::vector<double> desired;
  std::vector<double> weight;
  const int points = density * cosines;
  const int passPoints = std::max(2, static_cast<int>(points * passEdge / (passEdge + 0.5 - stopEdge)));
  const int stopPoints = std::max(2, points - passPoints);
  for (int i = 0; i < passPoints; ++i) {
    grid.push_back(std::cos(2 * std::numbers::pi * passEdge * i / (passPoints - 1)));
    desired.push_back(1);
    weight.push_back(1);
  }
  for (int i = 0; i < stopPoints; ++i) {
    grid.push_back(std::cos(2 * std::numbers::pi * (stopEdge + (0.5 - stopEdge) * i / (stopPoints - 1))));
    desired.push_back(0);
    weight.push_back(stopWeight);
  }
  const int size = static_cast<int>(grid.size());

  // Barycentric weights of the points, scaled together (their logarithms keep them in range).
  const auto barycentric = [](const std::vector<double>& x, int count) {
    std::vector<double> logs(count);
    std::vector<double> signs(count, 1);
    for (int k = 0; k < count; ++k) {
      for (int j = 0; j < count; ++j) {
        if (j == k) continue;
        const double d = x[k] - x[j];
        logs[k] -= std::log(std::abs(d));
        if (d < 0) signs[k] = -signs[k];
      }
    }
    const double top = *std::max_element(logs.begin(), logs.end());
    std::vector<double> w(count);
    for (int k = 0; k < count; ++k) w[k] = signs[k] * std::exp(logs[k] - top);
    return w;
  };
  // The response through `count` points with values `c`, at x.
  const auto interpolate = [](const std::vector<double>& xs, const std::vector<double>& w,
                              const std::vector<double>& c, int count, double x) {
    double numerator = 0;
    double denominator = 0;
    for (int k = 0; k < count; ++k) {
      const double d = x - xs[k];
      if (d == 0) return c[k];
      numerator += w[k] / d * c[k];
      denominator += w[k] / d;
    }
    return numerator / denominator;
  };

  std::vector<int> extremals(cosines + 1);
  for (int k = 0; k <= cosines; ++k) extremals[k] = static_cast<int>(int64_t{k} * (size - 1) / cosines);
  std::vector<double> xs(cosines + 1);
  std::vector<double> values(cosines + 1);
  std::vector<double> interpolation;
  std::vector<double> error(size);
  for (int iteration = 0; iteration < 100; ++iteration) {
    for (int k = 0; k <= cosines; ++k) xs[k] = grid[extremals[k]];
    const std::vector<double> all = barycentric(xs, cosines + 1);
    double numerator = 0;
    double denominator = 0;
    for (int k = 0; k <= cosines; ++k) {
      numerator += all[k] * desired[extremals[k]];
      denominator += all[k] * (k % 2 == 0 ? 1 : -1) / weight[extremals[k]];
    }
    const double delta = numerator / denominator;
    for (int k = 0; k <= cosines; ++k) {
      values[k] = desired[extremals[k]] - (k % 2 == 0 ? 1 : -1) * delta / weight[extremals[k]];
    }
    interpolation = barycentric(xs, cosines);
    for (int i = 0; i < size; ++i) {
      error[i] = weight[i] * (desired[i] - interpolate(xs, interpolation, values, cosines, grid[i]));
    }
    // The error's peaks in each band, its edges included, then one peak per change of sign.
    std::vector<int> peaks;
    for (const auto& [low, high] : {std::pair{0, passPoints - 1}, std::pair{passPoints, size - 1}}) {
      for (int i = low; i <= high; ++i) {
        const double e = std::abs(error[i]);
        const bool left = i == low || error[i] * error[i - 1] <= 0 || e >= std::abs(error[i - 1]);
        const bool right = i == high || error[i] * error[i + 1] <= 0 || e > std::abs(error[i + 1]);
        if (left && right) peaks.push_back(i);
      }
    }
    std::vector<int> alternating;
    for (const int i : peaks) {
      if (!alternating.empty() && (error[i] > 0) == (error[alternating.back()] > 0)) {
        if (std::abs(error[i]) > std::abs(error[alternating.back()])) alternating.back() = i;
      } else {
        alternating.push_back(i);
      }
    }
    while (static_cast<int>(alternating.size()) > cosines + 1) {
      if (std::abs(error[alternating.front()]) < std::abs(error[alternating.back()])) {
        alternating.erase(alternating.begin());
      } else {
        alternating.pop_back();
      }
    }
    if (static_cast<int>(alternating.size()) < cosines + 1) return {};
    double largest = 0;
    for (const int i : alternating) largest = std::max(largest, std::abs(error[i]));
    const bool settled = alternating == extremals || largest - std::abs(delta) <= 1e-7 * largest;
    extremals = alternating;
    if (!settled) continue;
    // The taps from the response at 2 × half + 1 equally spaced frequencies.
    const int taps = 2 * half + 1;
    std::vector<double> response(half + 1);
    for (int k = 0; k <= half; ++k) {
      response[k] =
          interpolate(xs, interpolation, values, cosines, std::cos(2 * std::numbers::pi * k / taps));
    }
    std::vector<double> filter(taps);
    for (int m = 0; m <= half; ++m) {
      double sum = response[0];
      for (int k = 1; k <= half; ++k) sum += 2 * response[k] * std::cos(2 * std::numbers::pi * k * m / taps);
      filter[half + m] = filter[half - m] = sum / taps;
    }
    return filter;
  }
  return {};
}

// The worst passband deviation and the least stopband rejection, in dB, on a fine grid.
std::pair<double, double> Measure(const std::vector<double>& filter, double passEdge, double stopEdge) {
  const int half = static_cast<int>(filter.size() / 2);
  double ripple = 0;
  double rejection = 1e9;
  constexpr int kPoints = 40000;
  for (int i = 0; i <= kPoints; ++i) {
    const double f = 0.5 * i / kPoints;
    double response = filter[half];
    for (int m = 1; m <= half; ++m) response += 2 * filter[half + m] * std::cos(2 * std::numbers::pi * f * m);
    if (f <= passEdge) ripple = std::max(ripple, std::abs(20 * std::log10(std::abs(response))));
    if (f >= stopEdge) rejection = std::min(rejection, -20 * std::log10(std::abs(response) + 1e-300));
  }
  return {ripple, rejection};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fir_prototypes OUTPUT.cpp\n");
    return 2;
  }
  // 44100 Hz is voices/14 of the card's rate: `up` is that ratio's numerator in lowest terms.
  std::set<int> ups;
  for (int voices = 15; voices <= 32; ++voices) ups.insert(voices / std::gcd(voices, 14));
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Made by tools/make_fir_prototypes.cpp: do not edit.\n"
               "#include \"sound/fir_prototypes.h\"\n\n"
               "namespace zorvan::frontend {\n\nnamespace {\n\n");
  // The designs are independent: one thread each, written in order.
  struct Design {
    std::vector<double> filter;
    double ripple = 0;
    double rejection = 0;
  };
  std::vector<std::future<Design>> designs;
  for (const int up : ups) {
    designs.push_back(std::async(std::launch::async, [up] {
      const int half = up * kFirSpanFrames / 2 - 1;
      Design design;
      for (const int density : kGridDensities) {
        design.filter = DesignLowpass(half, kPassEdge / up, kStopEdge / up, kStopWeight, density);
        if (design.filter.empty()) continue;
        std::tie(design.ripple, design.rejection) = Measure(design.filter, kPassEdge / up, kStopEdge / up);
        if (design.ripple <= kMostRippleDb && design.rejection >= kLeastRejectionDb) return design;
      }
      return Design{};
    }));
  }
  auto design = designs.begin();
  for (const int up : ups) {
    const Design made = (design++)->get();
    if (made.filter.empty()) {
      std::fprintf(stderr, "make_fir_prototypes: no design for %d phases settled within its bounds\n", up);
      return 1;
    }
    const int half = static_cast<int>(made.filter.size() / 2);
    std::fprintf(out, "// %d phases: within %.4f dB up to 0.45, %.2f dB down from 0.5.\n", up, made.ripple,
                 made.rejection);
    std::fprintf(out, "constexpr float kUp%d[] = {", up);
    for (int m = 0; m <= half; ++m) {
      // Times up: each phase then sums to about 1, the level of the input.
      std::fprintf(out, "%s%.9g", m % 6 == 0 ? "\n    " : " ", up * made.filter[half + m]);
      if (m < half) std::fputc(',', out);
    }
    std::fprintf(out, "};\n\n");
  }
  std::fprintf(out, "}  // namespace\n\nstd::span<const float> FirPrototype(int up) {\n  switch (up) {\n");
  for (const int up : ups) std::fprintf(out, "    case %d: return kUp%d;\n", up, up);
  std::fprintf(out, "    default: return {};\n  }\n}\n\n}  // namespace zorvan::frontend\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
