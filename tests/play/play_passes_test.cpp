// zorvan-play's passes as a user meets them: the duration --info prints and the length of a render
// with --loops and --start-order, on a built song that loops back to a later order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/module_builder.h"

namespace zorvan::play {
namespace {

#ifdef ZORVAN_PLAY_BINARY

// Speed 6 at tempo 125 on the card's timer: tick n falls on interrupt 25 n + 1 of 800 us.
constexpr double SecondsOfTick(int tick) { return (25 * tick + 1) * 800e-6; }

class PlayPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    // Orders 0, 1 and 2, a note at the start of each; the last row of order 2 goes to speed 3 and
    // back to order 1.
    test_support::ModLayout layout;
    layout.songLength = 3;
    layout.orders = {0, 1, 2};
    test_support::ModSample sample;
    sample.lengthWords = 200;
    sample.loopLengthWords = 200;
    layout.samples.push_back(sample);
    for (unsigned pattern = 0; pattern < 3; ++pattern) {
      layout.cells.push_back({.pattern = pattern, .row = 0, .period = 428, .instrument = 1});
    }
    layout.cells.push_back({.pattern = 2, .row = 63, .channel = 1, .effect = 0xB, .parameter = 1});
    layout.cells.push_back({.pattern = 2, .row = 63, .channel = 2, .effect = 0xF, .parameter = 3});
    const test_support::Bytes bytes = test_support::BuildMod(layout);
    std::ofstream(module_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // What zorvan-play prints on stdout.
  std::string Run(const std::string& arguments) const {
    const std::string command = std::string(ZORVAN_PLAY_BINARY) + " " + arguments + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return out;
  }
  // The value of one `key: value` line of --info.
  std::string Info(const std::string& options, const std::string& key) const {
    const std::string out = Run("--info " + options + " " + module_.string());
    const size_t at = out.find("\n" + key + ": ");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 3;
    return out.substr(start, out.find('\n', start) - start);
  }
  // Frames of a render to a raw file at 44100 Hz (the card's own rate for this song).
  long RenderedFrames(const std::string& options) const {
    const std::filesystem::path raw = folder_ / "out.raw";
    Run(options + " -o " + raw.string() + " " + module_.string());
    return static_cast<long>(std::filesystem::file_size(raw) / 4);
  }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("zorvan_passes_" + std::to_string(::getpid()));
  std::filesystem::path module_ = folder_ / "song.mod";
};

TEST_F(PlayPasses, RendersAreAsLongAsTheScannedPasses) {
  // The first pass: 191 rows at speed 6 after the 6 ticks before the first row, the last row at
  // speed 3; then the song comes back to order 1, at speed 3 now. Every further pass plays orders
  // 1 and 2 at speed 3.
  const int firstPassTicks = 6 + 191 * 6 + 3;
  const int laterPassTicks = 128 * 3;
  EXPECT_EQ(Info("", "loops_to"), "1");
  EXPECT_EQ(Info("", "duration"), "23.101");
  EXPECT_DOUBLE_EQ(SecondsOfTick(firstPassTicks), 23.1008);
  // --info reports the whole song whatever the start order.
  EXPECT_EQ(Info("--start-order 1", "duration"), "23.101");

  const struct {
    const char* options;
    int ticks;
  } cases[] = {
      {"", firstPassTicks},
      {"--loops 3", firstPassTicks + 2 * laterPassTicks},
      // From order 1: orders 1 and 2, then the jump back to order 1 ends the pass.
      {"--start-order 1", 6 + 127 * 6 + 3},
  };
  for (const auto& c : cases) {
    const double frames = SecondsOfTick(c.ticks) * 44100;
    EXPECT_NEAR(RenderedFrames(c.options), std::ceil(frames), 1) << c.options;
  }
}

#endif

}  // namespace
}  // namespace zorvan::play
