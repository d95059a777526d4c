// Prints how closely the two channels of WAV files agree in loudness, by the measure the effect
// test modules are checked with: one line a file, "agrees" or "differs", the correlation and the
// level. Used by bench/fxtests_peers.sh on other players' renders.
//
//   channel_agreement FILE.wav...

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/channel_agreement.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[i], SFM_READ, &info);
    if (file == nullptr || info.channels != 2) {
      std::fprintf(stderr, "%s: not a stereo sound file\n", argv[i]);
      if (file) sf_close(file);
      status = 1;
      continue;
    }
    // Read as floats: a float file read as shorts would not be scaled to their range.
    std::vector<float> samples(static_cast<size_t>(info.frames) * 2);
    samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)) * 2);
    sf_close(file);
    std::vector<int16_t> frames(samples.size());
    std::transform(samples.begin(), samples.end(), frames.begin(), [](float sample) {
      return static_cast<int16_t>(std::lround(std::clamp(sample * 32768.0f, -32768.0f, 32767.0f)));
    });
    const auto agreement = zorvan::test::MeasureChannelAgreement(frames, info.samplerate);
    std::printf("%s %s %.3f %+.2f\n", agreement.Agrees() ? "agrees" : "differs", argv[i],
                agreement.correlation, agreement.levelDb);
  }
  return status;
}
