// The player page's C++ side, natively: a refused file leaves the song playing, a song plays to
// its end as long as its render, and the page's WAV is zorvan-play -o x.wav byte for byte.

#include "web/web_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/module_builder.h"
#include "support/scratch_folder.h"

namespace zorvan::web {
namespace {

class WebPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two orders of four-channel notes on a looped sample, the second order one row long.
    test_support::ModLayout layout;
    layout.title = "page song";
    layout.songLength = 2;
    layout.orders = {0, 1};
    test_support::ModSample sample;
    sample.name = "square";
    sample.lengthWords = 64;
    sample.loopLengthWords = 64;
    for (int i = 0; i < 128; ++i) sample.data.push_back(static_cast<uint8_t>(i < 64 ? 60 : -60));
    layout.samples.push_back(sample);
    for (unsigned channel = 0; channel < 4; ++channel) {
      layout.cells.push_back({.pattern = 0, .row = 0, .channel = channel, .period = 428, .instrument = 1});
      layout.cells.push_back({.pattern = 1, .row = 0, .channel = channel, .period = 214, .instrument = 1});
    }
    layout.cells.push_back({.pattern = 0, .row = 15, .effect = 0xD, .parameter = 0});
    layout.cells.push_back({.pattern = 1, .row = 7, .effect = 0xD, .parameter = 0});
    Write(module_, test_support::BuildMod(layout));
    std::ofstream(text_) << "These are notes, not a module.\n";
  }

  static void Write(const std::filesystem::path& path, const test_support::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  test_support::ScratchFolder folder_;
  std::filesystem::path module_ = folder_ / "song.mod";
  std::filesystem::path text_ = folder_ / "notes.txt";
};

TEST_F(WebPlayerTest, ARefusedFileLeavesTheSongPlaying) {
  WebPlayer player;
  EXPECT_EQ(player.Open(text_.string(), 0), text_.string() + ": unknown module format");
  EXPECT_FALSE(player.Loaded());
  ASSERT_EQ(player.Open(module_.string(), 0), "");
  player.Play(200 * machine::kNsPerMs);
  const std::string song = player.SongJson();
  EXPECT_NE(song.find("\"title\":\"page song\""), std::string::npos) << song;
  EXPECT_NE(song.find("\"instruments\":[\"square\""), std::string::npos) << song;
  const std::string before = player.StatusJson();

  EXPECT_EQ(player.Open(text_.string(), 0), text_.string() + ": unknown module format");
  EXPECT_EQ(player.Open((folder_ / "missing.mod").string(), 0),
            (folder_ / "missing.mod").string() + ": file not found");
  EXPECT_EQ(player.SongJson(), song);
  EXPECT_EQ(player.StatusJson(), before);
  player.Play(100 * machine::kNsPerMs);
  EXPECT_NEAR(static_cast<double>(player.Frames().size() / 2), 0.1 * kPlayerRateHz, 2.0);
}

TEST_F(WebPlayerTest, ASongPlaysToItsEndAsLongAsItsRender) {
  WebPlayer player;
  ASSERT_EQ(player.Open(module_.string(), 0), "");
  size_t frames = 0;
  bool sounded = false;
  for (int step = 0; step < 1000 && !player.Finished(); ++step) {
    player.Play(20 * machine::kNsPerMs);
    frames += player.Frames().size() / 2;
    for (const int16_t sample : player.Frames()) sounded = sounded || sample != 0;
  }
  EXPECT_TRUE(player.Finished());
  EXPECT_TRUE(sounded);
  // As long as the render of the same pass, to the frame.
  std::string error;
  const std::optional<std::vector<uint8_t>> wav = RenderWav(module_.string(), error, {});
  ASSERT_TRUE(wav) << error;
  EXPECT_EQ(frames, (wav->size() - 44) / 4);
  EXPECT_GT(frames, static_cast<size_t>(2.5 * kPlayerRateHz));
  const std::string status = player.StatusJson();
  EXPECT_NE(status.find("\"ended\":true"), std::string::npos) << status;
}

#ifdef ZORVAN_PLAY_BINARY
TEST_F(WebPlayerTest, TheRenderIsZorvanPlaysWavByteForByte) {
  const std::filesystem::path native = folder_ / "native.wav";
  const std::string command = std::string(ZORVAN_PLAY_BINARY) + " -o '" + native.string() + "' '" +
                              module_.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(native, std::ios::binary);
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

  std::string error;
  const std::optional<std::vector<uint8_t>> wav = RenderWav(module_.string(), error, {});
  ASSERT_TRUE(wav) << error;
  EXPECT_GT(wav->size(), 44u + 44100u);
  EXPECT_TRUE(*wav == expected) << wav->size() << " bytes, zorvan-play's " << expected.size();

  EXPECT_FALSE(RenderWav(text_.string(), error, {}));
  EXPECT_EQ(error, text_.string() + ": unknown module format");
}
#endif

}  // namespace
}  // namespace zorvan::web
