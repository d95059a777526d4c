#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace zorvan::song_maker {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Sampling rates by the relative note that makes C-4 play the data at that rate.
constexpr double kRateHigh = 8363.0 * 4;  // relative note +24
constexpr double kRateMid = 8363.0 * 2;   // relative note +12
constexpr double kRateLow = 8363.0;       // relative note 0
// Points per cycle of a looped wave whose C-4 is a C (about 261 Hz) at those rates.
constexpr unsigned kCycleHigh = 128;
constexpr unsigned kCycleLow = 32;
// The C-4 every pitched sound is tuned to.
constexpr double kC4Hz = kRateHigh / kCycleHigh;

using Wave = std::vector<double>;

// Scales the loudest point to `peak` of full scale and rounds into 8- or 16-bit points.
std::vector<int16_t> Quantise(const Wave& wave, bool sixteenBit, double peak = 0.97) {
  double largest = 0;
  for (double x : wave) largest = std::max(largest, std::abs(x));
  if (largest == 0) largest = 1;
  const double full = sixteenBit ? 32767.0 : 127.0;
  std::vector<int16_t> points;
  points.reserve(wave.size());
  for (double x : wave) {
    const double scaled = std::clamp(x / largest * peak * full, -full - 1, full);
    points.push_back(static_cast<int16_t>(std::lround(scaled)));
  }
  return points;
}

// `seconds` of a sound at `rateHz`, one value per point from its time in seconds.
Wave Render(double seconds, double rateHz, const std::function<double(double)>& at) {
  Wave wave(static_cast<size_t>(seconds * rateHz));
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = at(static_cast<double>(i) / rateHz);
  // A short fade so a one-shot ends at rest.
  const size_t fade = std::min<size_t>(wave.size(), static_cast<size_t>(0.004 * rateHz));
  for (size_t k = 0; k < fade; ++k) wave[wave.size() - 1 - k] *= static_cast<double>(k) / fade;
  return wave;
}

double Decay(double t, double seconds) { return std::exp(-t / seconds); }

struct LowPass {  // one pole
  double coefficient;
  double state = 0;
  LowPass(double cutoffHz, double rateHz) : coefficient(1 - std::exp(-2 * kPi * cutoffHz / rateHz)) {}
  double operator()(double x) { return state += coefficient * (x - state); }
};

struct HighPass {
  LowPass low;
  HighPass(double cutoffHz, double rateHz) : low(cutoffHz, rateHz) {}
  double operator()(double x) { return x - low(x); }
};

// Band-pass of a two-integrator filter; `damping` 2 is wide, small values ring.
struct BandPass {
  double rateHz, damping;
  double low = 0, band = 0;
  double operator()(double x, double centreHz) {
    const double f = 2 * std::sin(kPi * centreHz / rateHz);
    low += f * band;
    const double high = x - low - damping * band;
    band += f * high;
    return band;
  }
};

// Six detuned squares: the metallic part of hats and cymbals.
double Metal(double t) {
  static constexpr double kHz[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double sum = 0;
  for (double hz : kHz) sum += std::sin(2 * kPi * hz * 1.9 * t) > 0 ? 1.0 : -1.0;
  return sum / 6;
}

// Band-limited saw of `harmonics` partials at phase 0..1, each partial weighted by `weight`.
double Saw(double phase, unsigned harmonics, const std::function<double(unsigned)>& weight) {
  double sum = 0;
  for (unsigned n = 1; n <= harmonics; ++n) sum += weight(n) * std::sin(2 * kPi * n * phase) / n;
  return sum;
}

Sample OneShot(const char* name, Wave wave, double rateHz, uint8_t volume, uint8_t panning,
               bool sixteenBit = false) {
  Sample sample;
  sample.name = name;
  sample.values = Quantise(wave, sixteenBit);
  sample.is16Bit = sixteenBit;
  sample.volume = volume;
  sample.panning = panning;
  sample.relativeNote = rateHz == kRateHigh ? 24 : rateHz == kRateMid ? 12 : 0;
  return sample;
}

Sample Looped(Sample sample, uint32_t loopStart, uint8_t loopType = 1) {
  sample.loopStart = loopStart;
  sample.loopLength = static_cast<uint32_t>(sample.values.size()) - loopStart;
  sample.loopType = loopType;
  return sample;
}

Instrument Plain(const char* name, Sample sample) {
  Instrument instrument;
  instrument.name = name;
  instrument.samples.push_back(std::move(sample));
  return instrument;
}

// --- drums ----------------------------------------------------------------------------------

Instrument Kick(Noise& noise) {
  double phase = 0;
  const Wave wave = Render(0.34, kRateHigh, [&](double t) {
    phase += 2 * kPi * (47 + 135 * Decay(t, 0.028)) / kRateHigh;
    const double body = std::sin(phase) * Decay(t, 0.19);
    const double click = noise.Next() * Decay(t, 0.0015) * 0.35;
    return std::tanh(1.8 * (body + click));
  });
  return Plain("kick", OneShot("sine sweep", wave, kRateHigh, 64, 128));
}

Instrument Snare(Noise& noise) {
  HighPass high(900, kRateHigh);
  LowPass low(7500, kRateHigh);
  const Wave wave = Render(0.26, kRateHigh, [&](double t) {
    const double tone = 0.55 * std::sin(2 * kPi * 188 * t) * Decay(t, 0.045) +
                        0.3 * std::sin(2 * kPi * 331 * t) * Decay(t, 0.028);
    const double hiss = low(high(noise.Next())) * Decay(t, 0.085);
    return std::tanh(1.4 * (tone + 1.1 * hiss));
  });
  return Plain("snare", OneShot("noise and tone", wave, kRateHigh, 64, 122));
}

Instrument Clap(Noise& noise) {
  BandPass band{kRateHigh, 0.9};
  const Wave wave = Render(0.30, kRateHigh, [&](double t) {
    static constexpr double kBursts[] = {0.0, 0.010, 0.021, 0.030};
    double level = 0;
    for (double start : kBursts)
      if (t >= start) level = std::max(level, Decay(t - start, 0.0045));
    if (t >= 0.030) level = std::max(level, 0.75 * Decay(t - 0.030, 0.085));
    return band(noise.Next(), 1250) * level;
  });
  return Plain("clap", OneShot("noise bursts", wave, kRateHigh, 64, 136));
}

Wave Hat(Noise& noise, double seconds, double decaySeconds, double rateHz, double cutoffHz) {
  HighPass first(cutoffHz, rateHz), second(cutoffHz, rateHz);
  return Render(seconds, rateHz, [&](double t) {
    const double source = 0.55 * Metal(t) + 0.8 * noise.Next();
    return second(first(source)) * Decay(t, decaySeconds) * std::min(1.0, t / 0.0006);
  });
}

Instrument ClosedHat(Noise& noise) {
  return Plain("closed hat",
               OneShot("filtered noise", Hat(noise, 0.07, 0.014, kRateHigh, 6500), kRateHigh, 64, 156));
}

Instrument OpenHat(Noise& noise) {
  return Plain("open hat",
               OneShot("filtered noise", Hat(noise, 0.34, 0.11, kRateHigh, 6000), kRateHigh, 64, 104));
}

Instrument Crash(Noise& noise) {
  return Plain("crash",
               OneShot("noise and metal", Hat(noise, 1.25, 0.42, kRateMid, 2500), kRateMid, 64, 128));
}

Instrument Tom(Noise& noise) {
  double phase = 0;
  const Wave wave = Render(0.40, kRateMid, [&](double t) {
    phase += 2 * kPi * (96 + 88 * Decay(t, 0.07)) / kRateMid;
    return std::sin(phase) * Decay(t, 0.16) + 0.1 * noise.Next() * Decay(t, 0.01);
  });
  return Plain("tom", OneShot("sine sweep", wave, kRateMid, 36, 128));
}

Instrument Rim(Noise& noise) {
  BandPass band{kRateHigh, 0.5};
  const Wave wave = Render(0.05, kRateHigh, [&](double t) {
    return 0.6 * std::sin(2 * kPi * 1720 * t) * Decay(t, 0.006) + band(noise.Next(), 3400) * Decay(t, 0.009);
  });
  return Plain("rim", OneShot("click", wave, kRateHigh, 64, 84));
}

// Noise rising in level and in colour, to lead into a section.
Instrument Riser(Noise& noise) {
  constexpr double kSeconds = 1.7;
  BandPass band{kRateLow, 0.6};
  const Wave wave = Render(kSeconds, kRateLow, [&](double t) {
    const double rise = t / kSeconds;
    return band(noise.Next(), 300 + 1000 * rise * rise) * rise * rise;
  });
  return Plain("riser", OneShot("swept noise", wave, kRateLow, 64, 128));
}

// --- pitched sounds ---------------------------------------------------------------------------

// Sixteen cycles whose brightness dies away, the last four looped: a plucked saw with a sub.
Instrument Bass() {
  constexpr unsigned kCycles = 16, kLoopCycles = 4;
  Wave wave;
  for (unsigned c = 0; c < kCycles; ++c) {
    const double brightness = 4.5 + 26 * Decay(std::min(c, kCycles - kLoopCycles), 2.6);
    for (unsigned i = 0; i < kCycleHigh; ++i) {
      const double phase = static_cast<double>(i) / kCycleHigh;
      const double saw = Saw(phase, 48, [&](unsigned n) { return 1 / (1 + std::pow(n / brightness, 3)); });
      wave.push_back(saw + 0.7 * std::sin(2 * kPi * phase));
    }
  }
  Instrument bass =
      Plain("bass", Looped(OneShot("pluck", wave, kRateHigh, 50, 128), (kCycles - kLoopCycles) * kCycleHigh));
  bass.volumeEnvelope = {{{0, 64}, {8, 54}, {30, 42}, {60, 38}}, 3};
  bass.fadeout = 0x0900;
  return bass;
}

// Three detuned saws and an octave, soft and looped over a whole beat of the detuning: 16-bit.
Instrument Pad(Noise& noise) {
  constexpr unsigned kLength = kCycleHigh * 128;
  struct Voice {
    double cyclesInLoop, level;
  };
  static constexpr Voice kVoices[] = {{128, 1.0}, {127, 0.8}, {129, 0.8}, {256, 0.35}};
  constexpr unsigned kHarmonics = 14;
  std::vector<double> phases;
  for (size_t k = 0; k < std::size(kVoices) * kHarmonics; ++k) phases.push_back(kPi * (noise.Next() + 1));
  Wave wave(kLength);
  for (unsigned i = 0; i < kLength; ++i) {
    const double position = static_cast<double>(i) / kLength;
    double sum = 0;
    for (size_t v = 0; v < std::size(kVoices); ++v)
      for (unsigned n = 1; n <= kHarmonics; ++n)
        sum += kVoices[v].level / std::pow(n, 1.35) *
               std::sin(2 * kPi * n * kVoices[v].cyclesInLoop * position + phases[v * kHarmonics + n - 1]);
    wave[i] = sum;
  }
  Sample sample = Looped(OneShot("detuned saws", wave, kRateHigh, 40, 128, true), 0);
  Instrument pad = Plain("pad", sample);
  pad.volumeEnvelope = {{{0, 0}, {20, 30}, {45, 52}, {70, 64}, {110, 56}}, 4};
  pad.panningEnvelope = {{{0, 32}, {60, 46}, {180, 18}, {240, 32}}, -1, 0, 3};
  pad.fadeout = 0x0140;
  pad.vibratoType = 0;
  pad.vibratoSweep = 60;
  pad.vibratoDepth = 2;
  pad.vibratoRate = 5;
  return pad;
}

// A power chord (root, fifth, octave, twelfth) of detuned saws that lose their edge: 16-bit.
Instrument Stab() {
  struct Tone {
    double ratio, level;
  };
  static constexpr Tone kTones[] = {{1.0, 1.0}, {1.4983, 0.8}, {2.0, 0.7}, {2.9966, 0.35}};
  const Wave wave = Render(0.42, kRateMid, [&](double t) {
    double sum = 0;
    for (const Tone& tone : kTones)
      for (double detune : {0.996, 1.004}) {
        const double hz = kC4Hz * tone.ratio * detune;
        const unsigned harmonics = static_cast<unsigned>(7000 / hz);
        for (unsigned n = 1; n <= harmonics; ++n)
          sum += tone.level * Decay((n - 1) * t, 0.22) * std::sin(2 * kPi * n * hz * t) / n;
      }
    return sum * Decay(t, 0.14) * std::min(1.0, t / 0.002);
  });
  Instrument stab = Plain("stab", OneShot("power chord", wave, kRateMid, 48, 128, true));
  stab.panningEnvelope = {{{0, 42}, {16, 24}, {32, 32}}, 2};
  return stab;
}

Wave Cycle(unsigned points, const std::function<double(double)>& at) {
  Wave wave(points);
  for (unsigned i = 0; i < points; ++i) wave[i] = at(static_cast<double>(i) / points);
  return wave;
}

// One cycle of a frequency-modulated sine (modulator at twice the carrier) that dies away.
Instrument Bell() {
  const Wave wave = Cycle(
      kCycleLow, [](double phase) { return std::sin(2 * kPi * phase + 1.1 * std::sin(4 * kPi * phase)); });
  Instrument bell = Plain("bell", Looped(OneShot("fm cycle", wave, kRateLow, 44, 128), 0));
  bell.volumeEnvelope = {{{0, 64}, {6, 44}, {30, 18}, {90, 0}}};
  bell.fadeout = 0x0400;
  return bell;
}

// A soft organ cycle with a shimmering volume loop and a slow vibrato.
Instrument Glass() {
  const Wave wave = Cycle(kCycleLow, [](double phase) {
    return std::sin(2 * kPi * phase) + 0.35 * std::sin(4 * kPi * phase) + 0.12 * std::sin(8 * kPi * phase);
  });
  Instrument glass = Plain("glass", Looped(OneShot("organ cycle", wave, kRateLow, 48, 128), 0));
  glass.volumeEnvelope = {{{0, 0}, {3, 64}, {14, 40}, {24, 52}, {34, 40}}, -1, 2, 4};
  glass.fadeout = 0x0300;
  glass.vibratoType = 0;
  glass.vibratoSweep = 20;
  glass.vibratoDepth = 4;
  glass.vibratoRate = 10;
  return glass;
}

// 128 cycles of a pulse whose width swings from a half to a tenth and back, looped.
Instrument PulseLead() {
  constexpr unsigned kCycles = 128, kHarmonics = kCycleLow / 2 - 1;
  Wave wave;
  const auto saw = [](double phase) { return Saw(phase, kHarmonics, [](unsigned) { return 1.0; }); };
  for (unsigned c = 0; c < kCycles; ++c) {
    const double width = 0.5 - 0.4 * (0.5 - 0.5 * std::cos(2 * kPi * c / kCycles));
    for (unsigned i = 0; i < kCycleLow; ++i) {
      const double phase = static_cast<double>(i) / kCycleLow;
      wave.push_back(saw(phase) - saw(phase - width));
    }
  }
  Instrument lead = Plain("pulse lead", Looped(OneShot("pwm", wave, kRateLow, 46, 150), 0));
  lead.volumeEnvelope = {{{0, 48}, {4, 64}, {16, 52}, {40, 48}}, 3};
  lead.fadeout = 0x0600;
  lead.vibratoType = 0;
  lead.vibratoSweep = 32;
  lead.vibratoDepth = 5;
  lead.vibratoRate = 12;
  return lead;
}

// Three detuned saws and a sub-octave, looped over one beat of the detuning.
Instrument SawLead(Noise& noise) {
  constexpr unsigned kLength = kCycleLow * 128, kHarmonics = kCycleLow / 2 - 1;
  struct Voice {
    double cyclesInLoop, level;
  };
  static constexpr Voice kVoices[] = {{128, 1.0}, {127, 0.75}, {129, 0.75}, {64, 0.4}};
  std::vector<double> phases;
  for (size_t k = 0; k < std::size(kVoices); ++k) phases.push_back(kPi * (noise.Next() + 1));
  Wave wave(kLength);
  for (unsigned i = 0; i < kLength; ++i) {
    const double position = static_cast<double>(i) / kLength;
    double sum = 0;
    for (size_t v = 0; v < std::size(kVoices); ++v)
      sum += kVoices[v].level * Saw(kVoices[v].cyclesInLoop * position + phases[v] / (2 * kPi), kHarmonics,
                                    [](unsigned) { return 1.0; });
    wave[i] = sum;
  }
  Instrument lead = Plain("saw lead", Looped(OneShot("detuned saws", wave, kRateLow, 40, 106), 0));
  lead.volumeEnvelope = {{{0, 64}, {10, 56}, {30, 50}}, 2};
  lead.fadeout = 0x0500;
  return lead;
}

}  // namespace

std::vector<Instrument> MakeInstruments(Noise& noise) {
  std::vector<Instrument> instruments;
  instruments.push_back(Kick(noise));
  instruments.push_back(Snare(noise));
  instruments.push_back(Clap(noise));
  instruments.push_back(ClosedHat(noise));
  instruments.push_back(OpenHat(noise));
  instruments.push_back(Crash(noise));
  instruments.push_back(Tom(noise));
  instruments.push_back(Rim(noise));
  instruments.push_back(Riser(noise));
  instruments.push_back(Bass());
  instruments.push_back(Pad(noise));
  instruments.push_back(Stab());
  instruments.push_back(Bell());
  instruments.push_back(Glass());
  instruments.push_back(PulseLead());
  instruments.push_back(SawLead(noise));
  for (unsigned k = 0; k < kEmptyInstruments; ++k) instruments.push_back(Instrument{});
  return instruments;
}

}  // namespace zorvan::song_maker
