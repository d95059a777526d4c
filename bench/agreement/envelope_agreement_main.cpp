// Prints how closely the loudness envelopes of two renders of one song agree, piece by piece: the
// RMS of each render's mono sum in 20 ms windows, both renders from their first sound, the
// reference cut into 5-second pieces, and the correlation of each piece with the render's
// envelope at the best offset within a quarter second of the last piece's (so two players whose
// clocks differ by a fraction of a percent are compared on their sound, not on their drift). One
// line a piece: its start in seconds, the correlation and the offset in ms; pieces where either
// render is silent are left out. Used by bench/real_song_envelopes.sh.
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
constexpr double kPieceSeconds = 5;
// A render starts at its first frame above this level (full scale = 1), about -60 dB.
constexpr double kFirstSound = 0.001;
// How far the offset of one piece may move from the last piece's, in windows.
constexpr long kOffsetReach = 12;

// The 20 ms RMS envelope of a file's mono sum, from its first sound; nothing for a file that is
// not a sound file.
std::optional<std::vector<double>> EnvelopeOf(const char* path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) return std::nullopt;
  const int channels = std::max(info.channels, 1);
  std::vector<float> samples(static_cast<size_t>(info.frames) * channels);
  samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)) * channels);
  sf_close(file);
  std::vector<double> mono(samples.size() / channels);
  for (size_t i = 0; i < mono.size(); ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += samples[i * channels + c];
    mono[i] = sum / channels;
  }
  const auto first = std::find_if(mono.begin(), mono.end(), [](double v) { return std::abs(v) > kFirstSound; });
  const size_t start = static_cast<size_t>(first - mono.begin());
  const size_t window = std::max<size_t>(1, static_cast<size_t>(std::lround(info.samplerate * kWindowSeconds)));
  std::vector<double> envelope;
  for (size_t at = start; at + window <= mono.size(); at += window) {
    double energy = 0;
    for (size_t i = at; i < at + window; ++i) energy += mono[i] * mono[i];
    envelope.push_back(std::sqrt(energy / window));
  }
  return envelope;
}

// Pearson correlation of a[from + offset, to + offset) and b[from, to); nothing where either does
// not move or a's part is not all there.
std::optional<double> Correlation(const std::vector<double>& a, const std::vector<double>& b, size_t from,
                                  size_t to, long offset) {
  if (static_cast<long>(from) + offset < 0 || static_cast<long>(to) + offset > static_cast<long>(a.size())) {
    return std::nullopt;
  }
  const double n = static_cast<double>(to - from);
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (size_t i = from; i < to; ++i) {
    const double x = a[static_cast<size_t>(static_cast<long>(i) + offset)];
    sa += x;
    sb += b[i];
    saa += x * x;
    sbb += b[i] * b[i];
    sab += x * b[i];
  }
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
  const size_t piece = static_cast<size_t>(std::lround(kPieceSeconds / kWindowSeconds));
  long offset = 0;
  for (size_t from = 0; from + piece <= reference->size(); from += piece) {
    std::optional<double> best;
    long bestOffset = offset;
    for (long o = offset - kOffsetReach; o <= offset + kOffsetReach; ++o) {
      const auto r = Correlation(*render, *reference, from, from + piece, o);
      if (r && (!best || *r > *best)) {
        best = r;
        bestOffset = o;
      }
    }
    if (!best) continue;
    offset = bestOffset;
    std::printf("%.0f %.4f %.0f\n", static_cast<double>(from) * kWindowSeconds, *best,
                static_cast<double>(offset) * kWindowSeconds * 1000);
  }
  return 0;
}
