#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/module_builder.h"

namespace zorvan {
namespace {

#ifdef ZORVAN_PLAY_BINARY
// Under the intro's rules a tempo of 1 or 2 BPM gives the card's timer no tick a second: the song
// never starts a row, and zorvan-play says so (exit 1, no file) instead of writing an empty
// recording as if all went well. From 3 BPM the song plays, however slowly; under the tracker's
// rules, which keep the fraction of a tick, so does a tempo of 1.
TEST(PlayTempo, ASongWhoseTempoGivesNoTicksIsRefused) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zorvan_tempo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    uint16_t tempo;
    const char* rules;
    int exitCode;
  };
  for (const Case c :
       {Case{1, "intro", 1}, Case{2, "intro", 1}, Case{3, "intro", 0}, Case{1, "tracker", 0}}) {
    SCOPED_TRACE(testing::Message() << c.tempo << " " << c.rules);
    test_support::XmLayout layout;
    layout.tempo = c.tempo;
    const test_support::Bytes bytes = test_support::BuildXm(layout);
    const std::filesystem::path song = folder / "slow.xm";
    const std::filesystem::path wav = folder / "slow.wav";
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string(ZORVAN_PLAY_BINARY) + " --rules " + c.rules + " --seconds 2 -o " +
                                wav.string() + " " + song.string() + " 2>" + (folder / "err").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    std::ifstream errors(folder / "err");
    const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    if (c.exitCode != 0) {
      EXPECT_NE(said.find("slow.xm: never plays: its tempo of " + std::to_string(c.tempo) +
                          " BPM gives the card no ticks"),
                std::string::npos)
          << said;
      EXPECT_FALSE(std::filesystem::exists(wav));
    } else {
      EXPECT_GT(std::filesystem::file_size(wav), 44u + 4 * 44100);
    }
    std::filesystem::remove(wav);
  }
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace zorvan
