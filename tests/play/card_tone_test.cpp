#include "card_tone.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace zorvan::play {
namespace {

// The tone of one side of interleaved frames, from its rising zero crossings.
double MeasuredTone(const std::vector<int16_t>& frames, int side, double rateHz) {
  std::vector<double> crossings;
  for (size_t i = 2 + side; i < frames.size(); i += 2) {
    const int a = frames[i - 2], b = frames[i];
    if (a < 0 && b >= 0) crossings.push_back(double(i / 2 - 1) + double(-a) / double(b - a));
  }
  if (crossings.size() < 10) return 0;
  return double(crossings.size() - 1) * rateHz / (crossings.back() - crossings.front());
}

int Peak(const std::vector<int16_t>& frames, int side) {
  int peak = 0;
  for (size_t i = side; i < frames.size(); i += 2) peak = std::max(peak, std::abs(int{frames[i]}));
  return peak;
}

TEST(CardTone, VoiceProgrammedThroughThePortsSoundsItsPitchOnBothSides) {
  for (const double hz : {kLowestToneHz, 440.0, 1000.0, 5000.0, kHighestToneHz}) {
    auto machine = std::make_unique<machine::Machine>();
    const CardTone tone = StartCardTone(*machine, hz);
    EXPECT_NEAR(tone.playedHz / hz, 1.0, 0.001) << hz;
    machine->Advance(2 * machine::kNsPerSecond);
    std::vector<int16_t> frames;
    const double rateHz = machine->Card().TakeFrames(frames);
    ASSERT_EQ(rateHz, 44100);
    ASSERT_GE(frames.size(), 2u * 88000);
    EXPECT_LT(std::abs(frames[0]) + std::abs(frames[1]), 64) << "fades in from silence";
    for (int side = 0; side < 2; ++side) {
      EXPECT_NEAR(MeasuredTone(frames, side, rateHz) / tone.playedHz, 1.0, 0.001)
          << hz << " Hz, side " << side;
      EXPECT_GT(Peak(frames, side), 4000) << hz << " Hz, side " << side;
    }
  }
}

TEST(CardTone, MachineWithoutACardIsLeftAlone) {
  machine::MachineConfig config;
  config.gusPort = 0;
  auto machine = std::make_unique<machine::Machine>(config);
  std::vector<machine::BusAccess> log;
  machine->Bus().StartRecording(&log);
  const CardTone tone = StartCardTone(*machine, 440);
  EXPECT_EQ(tone.frequency, 0);
  EXPECT_TRUE(log.empty()) << "port 0 + 103h would be a DMA controller's register";
}

#ifdef ZORVAN_PLAY_BINARY
// The player's command line records the tone: `zorvan-play --tone 440 -o tone.wav`.
TEST(CardTone, ZorvanPlayRecordsTheToneToAWavFile) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zorvan_tone_" + std::to_string(::getpid()) + ".wav"))
          .string();
  const std::string command = std::string(ZORVAN_PLAY_BINARY) +
                              " --tone 440 --seconds 1.5 --gus-port 220 -o " + path + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  std::vector<int16_t> frames(static_cast<size_t>(info.frames) * 2);
  sf_readf_short(file, frames.data(), info.frames);
  sf_close(file);
  std::filesystem::remove(path);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_NEAR(double(info.frames) / info.samplerate, 1.5, 0.01);
  EXPECT_NEAR(MeasuredTone(frames, 0, info.samplerate) / 440, 1.0, 0.001);
  EXPECT_GT(Peak(frames, 0), 4000);
}
#endif

}  // namespace
}  // namespace zorvan::play
