#include "frontend/card_tone.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/card_options.h"
#include "machine/dos_process.h"

namespace zorvan::frontend {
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
      EXPECT_NEAR(MeasuredTone(frames, side, rateHz) / tone.playedHz, 1.0, 0.001) << hz << " Hz, side " << side;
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
      (std::filesystem::temp_directory_path() / ("zorvan_tone_" + std::to_string(::getpid()) + ".wav")).string();
  const std::string command = std::string(ZORVAN_PLAY_BINARY) + " --tone 440 --seconds 1.5 --gus-port 220 -o " +
                              path + " 2>/dev/null";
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

// Parses a command line with the card options only.
CardOptions ParseCardOptions(std::vector<std::string> arguments) {
  CLI::App app;
  CardOptions options;
  AddCardOptions(app, options);
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes the vector back to front
  app.parse(arguments);
  return options;
}

TEST(CardOptions, ChosenCardMovesTheMachineAndItsUltrasnd) {
  const CardOptions options =
      ParseCardOptions({"--gus-port", "0x220", "--gus-dma", "5", "--gus-irq", "11", "--gus-memory", "512"});
  machine::MachineConfig config;
  config.ultrasnd = "260,7,7,2,2";  // what the host said; the command line wins
  ApplyCardOptions(options, config);
  EXPECT_EQ(config.gusPort, 0x220);
  EXPECT_EQ(config.gusDma, 5);
  EXPECT_EQ(config.gusIrq, 11);
  EXPECT_EQ(config.gusDramKb, 512u);
  EXPECT_EQ(machine::UltrasndValue(config), "220,5,5,11,11");

  machine::MachineConfig untouched;
  untouched.ultrasnd = "260,7,7,2,2";
  ApplyCardOptions(ParseCardOptions({}), untouched);
  EXPECT_EQ(untouched.ultrasnd, "260,7,7,2,2");
  EXPECT_EQ(untouched.gusPort, 0x240);
}

TEST(CardOptions, ValuesTheCardCannotTakeAreRefused) {
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--gus-port", "245"}, {"--gus-port", "300"}, {"--gus-port", "x"},
                                             {"--gus-dma", "2"}, {"--gus-dma", "8"}, {"--gus-irq", "4"},
                                             {"--gus-irq", "16"}, {"--gus-memory", "100"}}) {
    EXPECT_THROW(ParseCardOptions(bad), CLI::ParseError) << bad[0] << ' ' << bad[1];
  }
  for (const char* text : {"240", "240h", "0x240", "210", "260"}) {
    EXPECT_TRUE(ParseCardPort(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zorvan::frontend
