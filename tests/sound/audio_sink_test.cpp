#include <gtest/gtest.h>
#include <sndfile.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "hosts/audio_file.h"
#include "hosts/replacing_file.h"
#include "hosts/sdl_audio.h"
#include "support/gf1_ports.h"

namespace zorvan::frontend {
namespace {

using machine::Machine;
using machine::testing::Gf1Ports;

// A card with one voice looping a 32-sample sine cycle on both sides; returns its tone in Hz.
double StartTone(Machine& machine, uint8_t activeVoices, uint16_t frequency) {
  Gf1Ports ports(machine);
  ports.PowerUp(activeVoices);
  for (int i = 0; i <= 32; ++i) {
    const double s = std::sin(2 * std::numbers::pi * (i % 32) / 32 + 0.1);
    ports.PokeDram(i, static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * s))));
  }
  ports.StartVoice(0, {.start = 0, .loop = 0, .end = 32, .frequency = frequency, .pan = 7});
  ports.Take();
  return machine.Card().OutputRateHz() * frequency / 1024.0 / 32;
}

// The tone of the left side of interleaved frames, from its rising zero crossings.
double MeasuredTone(const std::vector<int16_t>& frames, double rateHz) {
  std::vector<double> crossings;
  for (size_t i = 2; i + 1 < frames.size(); i += 2) {
    const int a = frames[i - 2], b = frames[i];
    if (a < 0 && b >= 0) crossings.push_back(double(i / 2 - 1) + double(-a) / double(b - a));
  }
  if (crossings.size() < 10) return 0;
  return double(crossings.size() - 1) * rateHz / (crossings.back() - crossings.front());
}

std::vector<int16_t> ReadBack(const std::string& path, SF_INFO& info) {
  info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<int16_t> frames(static_cast<size_t>(info.frames) * 2);
  sf_readf_short(file, frames.data(), info.frames);
  sf_close(file);
  return frames;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zorvan_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

TEST(AudioFileWriter, RecordsTheCardAtItsOwnRateOrResampled) {
  struct Case {
    const char* name;
    AudioFileFormat format;
    int rateHz;
    uint8_t activeVoices;
    int expectedRateHz;
  };
  for (const Case c : {Case{"own.wav", AudioFileFormat::kWav, 0, 14, 44100},
                       Case{"up.wav", AudioFileFormat::kWav, 48000, 32, 48000},
                       Case{"down.flac", AudioFileFormat::kFlac, 44100, 14, 44100},
                       Case{"own32.flac", AudioFileFormat::kFlac, 0, 32, 19294},
                       Case{"long.wav", AudioFileFormat::kRf64, 44100, 14, 44100}}) {
    Machine machine;
    const double tone = StartTone(machine, c.activeVoices, 3000);
    const std::string path = TempPath(c.name);
    AudioFileWriter writer;
    ASSERT_EQ(
        writer.Open({.path = path, .format = c.format, .rateHz = c.rateHz}, machine.Card().OutputRateHz()),
        kAudioOk);
    std::vector<int16_t> scratch;
    AudioSink* sinks[] = {&writer};
    for (int i = 0; i < 20; ++i) {  // two seconds in steps, as a frontend drains it
      machine.Advance(100 * machine::kNsPerMs);
      DrainCard(machine.Card(), scratch, sinks);
    }
    ASSERT_EQ(writer.Close(), kAudioOk);
    SF_INFO info;
    const auto frames = ReadBack(path, info);
    std::filesystem::remove(path);
    EXPECT_EQ(info.samplerate, c.expectedRateHz) << c.name;
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(double(info.frames) / info.samplerate, 2.0, 0.01) << c.name;
    EXPECT_NEAR(MeasuredTone(frames, info.samplerate) / tone, 1.0, 0.001) << c.name;
  }
}

TEST(AudioFileWriter, KeepsOneRateWhenTheCardChangesItsOwn) {
  const std::string path = TempPath("change.wav");
  AudioFileWriter writer;
  ASSERT_EQ(writer.Open({.path = path, .format = AudioFileFormat::kWav, .rateHz = 0}, 44100), kAudioOk);
  const std::vector<int16_t> second44100(2 * 44100, 0);
  const std::vector<int16_t> second19293(2 * 19293, 0);
  writer.Write(second44100, 44100);
  writer.Write(second19293, 617400.0 / 32);
  ASSERT_EQ(writer.Close(), kAudioOk);
  SF_INFO info;
  ReadBack(path, info);
  std::filesystem::remove(path);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_NEAR(double(info.frames) / 44100, 2.0, 0.002);
}

TEST(AudioFileWriter, UnwritablePathFailsToOpen) {
  AudioFileWriter writer;
  EXPECT_EQ(
      writer.Open({.path = "/nonexistent-dir/x.wav", .format = AudioFileFormat::kWav, .rateHz = 0}, 44100),
      kAudioOpenFailed);
  EXPECT_EQ(writer.ErrorCause(), "No such file or directory");
  writer.Write(std::vector<int16_t>(64, 0), 44100);  // harmless when not open
  EXPECT_FALSE(writer.IsOpen());
}

// A WAV that would pass its 32-bit sizes goes on as RF64 in a new file beside it, every frame
// kept in order; without a file to go on in it stops with an error rather than wrap its sizes.
// The limit is small here: the same happens at 4 GiB.
TEST(AudioFileWriter, AWavThatOutgrowsItsSizesGoesOnAsRf64) {
  const std::string target = TempPath("grows.wav");
  std::vector<int16_t> ramp(2 * 100000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7);
  const int64_t limit = 1024 + 300000;  // the switch comes within the second of three writes
  {
    ReplacingFile file;
    std::string error;
    ASSERT_TRUE(file.Create(target, error)) << error;
    AudioFileWriter writer;
    ASSERT_EQ(writer.Open({.path = target,
                           .format = AudioFileFormat::kWav,
                           .rateHz = 44100,
                           .descriptor = file.TakeDescriptor(),
                           .rf64Descriptor = [&file] { return file.Renew(); },
                           .wavLimitBytes = limit},
                          44100),
              kAudioOk);
    for (int i = 0; i < 3; ++i) writer.Write(ramp, 44100);
    ASSERT_EQ(writer.Close(), kAudioOk) << writer.ErrorCause();
    ASSERT_TRUE(file.Commit(error)) << error;
  }
  SF_INFO info;
  const std::vector<int16_t> frames = ReadBack(target, info);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
  ASSERT_EQ(frames.size(), 3 * ramp.size());
  for (size_t i = 0; i < frames.size(); i += 997) ASSERT_EQ(frames[i], ramp[i % ramp.size()]) << i;
  // Only the target is left in the folder: the WAV it began as is gone.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(target).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".zorvan_" + std::to_string(::getpid()) + "_grows"),
              std::string::npos)
        << entry.path();
  std::filesystem::remove(target);

  AudioFileWriter alone;
  ASSERT_EQ(alone.Open({.path = target,
                        .format = AudioFileFormat::kWav,
                        .rateHz = 44100,
                        .descriptor = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644),
                        .wavLimitBytes = limit},
                       44100),
            kAudioOk);
  for (int i = 0; i < 3; ++i) alone.Write(ramp, 44100);
  EXPECT_EQ(alone.Close(), kAudioWriteFailed);
  EXPECT_EQ(alone.ErrorCause(), "File too large");
  std::filesystem::remove(target);
}

TEST(AudioFileWriter, FormatFollowsTheFileName) {
  EXPECT_EQ(AudioFileFormatOf("song.wav"), AudioFileFormat::kWav);
  EXPECT_EQ(AudioFileFormatOf("SONG.FLAC"), AudioFileFormat::kFlac);
  EXPECT_EQ(AudioFileFormatOf("take.Raw"), AudioFileFormat::kRaw);
  EXPECT_EQ(AudioFileFormatOf("song.mp3"), std::nullopt);
  EXPECT_EQ(AudioFileFormatOf("wav"), std::nullopt);
}

TEST(SdlAudioOutput, DeviceGetsTheCardResampledToItsRate) {
  // SDL's disk driver stands in for a sound device and keeps what it played in a file.
  const std::string path = TempPath("device.raw");
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  SDL_setenv("SDL_DISKAUDIODELAY", "1", 1);
  Machine machine;
  const double tone = StartTone(machine, 14, 3000);
  SdlAudioOutput audio;
  ASSERT_EQ(audio.Open(0.05, 5.0), kAudioOk);
  std::vector<int16_t> scratch;
  AudioSink* sinks[] = {&audio};
  machine.Advance(500 * machine::kNsPerMs);
  DrainCard(machine.Card(), scratch, sinks);
  EXPECT_NEAR(double(audio.FramesQueued()) / audio.DeviceRateHz(), 0.5, 0.02);
  EXPECT_EQ(audio.FramesDropped(), 0);
  for (int wait = 0; wait < 400 && audio.QueuedSeconds() > 0; ++wait) SDL_Delay(5);
  const int deviceRate = audio.DeviceRateHz();
  audio.Close();
  std::vector<int16_t> played(std::filesystem::file_size(path) / 2);
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    played.resize(std::fread(played.data(), 2, played.size(), file));
    std::fclose(file);
  }
  std::filesystem::remove(path);
  ASSERT_GT(played.size(), static_cast<size_t>(deviceRate / 2));
  EXPECT_NEAR(MeasuredTone(played, deviceRate) / tone, 1.0, 0.001);
}

TEST(SdlAudioOutput, CountsEachTimeTheDeviceRanDry) {
  const std::string path = TempPath("underrun.raw");
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  SDL_setenv("SDL_DISKAUDIODELAY", "1", 1);  // the device plays far faster than real time
  SdlAudioOutput audio;
  ASSERT_EQ(audio.Open(0.05, 5.0), kAudioOk);
  const std::vector<int16_t> tenth(2 * 4410, 100);
  const std::vector<int16_t> silence(2 * 4410, 0);
  const auto playOut = [&audio] {
    for (int wait = 0; wait < 400 && audio.QueuedSeconds() > 0; ++wait) SDL_Delay(5);
  };
  audio.Write(tenth, 44100);  // an empty queue before playback starts is no dropout
  EXPECT_EQ(audio.Underruns(), 0);
  playOut();
  audio.Write(tenth, 44100);
  audio.Write(tenth, 44100);  // the queue had sound again
  EXPECT_EQ(audio.Underruns(), 1);
  playOut();
  audio.Write(silence, 44100);
  EXPECT_EQ(audio.Underruns(), 2);
  // Silence that runs out is a pause nobody hears.
  playOut();
  audio.Write(tenth, 44100);
  EXPECT_EQ(audio.Underruns(), 2);
  EXPECT_EQ(audio.SilentUnderruns(), 1);
  audio.Close();
  std::filesystem::remove(path);
}

// The programs take their stop signals themselves (held during the show, then let through):
// opening the sound device leaves those signals' handlers as they were.
TEST(SdlAudioOutput, LeavesTheStopSignalsToTheProgram) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int signals[] = {SIGINT, SIGTERM};
  struct sigaction before[2]{};
  for (int i = 0; i < 2; ++i) sigaction(signals[i], nullptr, &before[i]);
  SdlAudioOutput audio;
  ASSERT_EQ(audio.Open(), kAudioOk);
  for (int i = 0; i < 2; ++i) {
    struct sigaction now {};
    sigaction(signals[i], nullptr, &now);
    EXPECT_EQ(now.sa_handler, before[i].sa_handler) << strsignal(signals[i]);
  }
  audio.Close();
}

// A device that ran dry wants a longer queue (twice as long, up to 0.8 s), and after 10 s
// played without a dropout a quarter less again, down to 0.1 s.
TEST(SdlAudioOutput, QueueGrowsAfterADropoutAndShrinksBackWhenSteady) {
  const std::string path = TempPath("queue.raw");
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  SDL_setenv("SDL_DISKAUDIODELAY", "1", 1);
  SdlAudioOutput audio;
  ASSERT_EQ(audio.Open(0.05, 30.0), kAudioOk);
  EXPECT_DOUBLE_EQ(audio.QueueTargetSeconds(), 0.1);
  const std::vector<int16_t> tenth(2 * 4410, 100);
  const auto playOut = [&audio] {
    for (int wait = 0; wait < 400 && audio.QueuedSeconds() > 0; ++wait) SDL_Delay(5);
  };
  audio.Write(tenth, 44100);  // the device starts
  double expected = 0.1;
  for (int dropout = 0; dropout < 5; ++dropout) {
    audio.Pause(false);
    playOut();
    audio.Pause(true);          // what is queued from here on stays queued
    audio.Write(tenth, 44100);  // the device had run dry
    expected = std::min(0.8, 2 * expected);
    EXPECT_DOUBLE_EQ(audio.QueueTargetSeconds(), expected) << dropout;
  }
  EXPECT_EQ(audio.Underruns(), 5);
  const std::vector<int16_t> seconds(2 * 44100 * 11, 100);
  audio.Write(seconds, 44100);  // 11 s more without a dropout
  EXPECT_DOUBLE_EQ(audio.QueueTargetSeconds(), 0.6);
  audio.Close();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zorvan::frontend
