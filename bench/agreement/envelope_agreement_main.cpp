// Prints how closely the loudness envelopes of two renders of one song agree, piece by piece: the
// RMS of each render's mono sum in 20 ms windows, both renders from their first sound, the
// reference cut into 5-second pieces, and the correlation of each piece with the render's
// envelope at the best offset (in 2 ms steps) within a quarter second of the last piece's, so two
// players whose clocks differ by a fraction of a percent are compared on their sound, not on
// their drift. One line a piece: its start in seconds, the correlation and the offset in ms;
// pieces where either render is silent are left out. Used by bench/real_song_envelopes.sh.
//
//   envelope_agreement RENDER.wav REFERENCE.wav

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr double kWindowSeconds = 0.020;
constexpr double kStepSeconds = 0.002;  // the envelopes' windows start this far apart
constexpr long kStepsPerWindow = 10;
constexpr double kPieceSeconds = 5;
// A render starts at its first frame above this level (full scale = 1), about -60 dB.
constexpr double kFirstSound = 0.001;
// How far the offset of one piece may move from the last piece's, in steps.
constexpr long kOffsetReach = 120;

// The 20 ms RMS envelope of a file's mono sum every 2 ms, from its first sound; nothing for a
// file that is not a sound file.
std::optional<std::vector<double>> EnvelopeOf(const char* path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) return std::nullopt;
  const int channels = std::max(info.channels, 1);
  std::vector<float> samples(static_cast<size_t>(info.frames) * channels);
  samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)) * channels);
  sf_close(file);
  std::vector<double> energy(samples.size() / channels + 1);  // running sum of the squares
  size_t start = energy.size();
  for (size_t i = 0; i + 1 < energy.size(); ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += samples[i * channels + c];
    const double mono = sum / channels;
    if (start == energy.size() && std::abs(mono) > kFirstSound) start = i;
    energy[i + 1] = energy[i] + mono * mono;
  }
  const size_t window =
      std::max<size_t>(1, static_cast<size_t>(std::lround(info.samplerate * kWindowSeconds)));
  const double step = info.samplerate * kStepSeconds;
  std::vector<double> envelope;
  for (double at = static_cast<double>(start); static_cast<size_t>(at) + window < energy.size(); at += step) {
    const auto from = static_cast<size_t>(at);
    envelope.push_back(std::sqrt(std::max(0.0, energy[from + window] - energy[from]) / window));
  }
  return envelope;
}

// Pearson correlation of the windows of b from `from` on, one a window apart for `count` windows,
// with those of a `offset` steps later; nothing where either does not move or a's part is not all
// there.
std::optional<double> Correlation(const std::vector<double>& a, const std::vector<double>& b, long from,
                                  long count, long offset) {
  const long last = from + offset + (count - 1) * kStepsPerWindow;
  if (from + offset < 0 || last >= static_cast<long>(a.size())) return std::nullopt;
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (long k = 0; k < count; ++k) {
    const double x = a[static_cast<size_t>(from + offset + k * kStepsPerWindow)];
    const double y = b[static_cast<size_t>(from + k * kStepsPerWindow)];
    sa += x;
    sb += y;
    saa += x * x;
    sbb += y * y;
    sab += x * y;
  }
  const double n = static_cast<double>(count);
  const double va = saa - sa * sa / n;
  const double vb = sbb - sb * sb / n;
  if (va <= 1e-12 || vb <= 1e-12) return std::nullopt;
  return (sab - sa * sb / n) / std::sqrt(va * vb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: envelope_agreement RENDER.wav REFERENCE.wav\n");
    return 2;
  }
  const auto render = EnvelopeOf(argv[1]);
  const auto reference = EnvelopeOf(argv[2]);
  if (!render || !reference) {
    std::fprintf(stderr, "%s: not a sound file\n", render ? argv[2] : argv[1]);
    return 1;
  }
  const long windows = std::lround(kPieceSeconds / kWindowSeconds);
  const long pieceSteps = windows * kStepsPerWindow;
  long offset = 0;
  for (long from = 0; from + pieceSteps <= static_cast<long>(reference->size()); from += pieceSteps) {
    std::optional<double> best;
    long bestOffset = offset;
    for (long o = offset - kOffsetReach; o <= offset + kOffsetReach; ++o) {
      const auto r = Correlation(*render, *reference, from, windows, o);
      if (r && (!best || *r > *best)) {
        best = r;
        bestOffset = o;
      }
    }
    if (!best) continue;
    offset = bestOffset;
    std::printf("%.0f %.4f %.0f\n", static_cast<double>(from) * kStepSeconds, *best,
                static_cast<double>(offset) * kStepSeconds * 1000);
  }
  return 0;
}
