#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "hosts/frontend_host.h"
#include "intro/intro.h"
#include "media/cp437.h"
#include "support/scratch_folder.h"

namespace zorvan::frontend {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The intro reads its blob image from the folder the build put it in.
machine::MachineConfig InRunDirectory() {
  machine::MachineConfig config;
  config.currentDirectory = ZORVAN_RUN_DIR;
  return config;
}

class HeadlessDumps : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::path(::testing::TempDir()) / ("zorvan_dumps_" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::filesystem::path directory;
};

TEST_F(HeadlessDumps, WholeShowWithNoDumpsQuestionWelcomeAndEnding) {
  std::ostringstream errors;
  machine::Machine machine(InRunDirectory());
  platform::Platform platform(machine);
  intro::Intro intro(platform);
  HeadlessHost host(machine, HostOptions{directory.string(), true}, errors);
  host.UseKeyScript(*ParseKeyScript("n@0.5", nullptr));
  machine.SetHost(&host);
  EXPECT_EQ(RunProgram(machine, host, [&] { intro::IntroMain(intro); }), 0);
  machine.SetHost(nullptr);
  EXPECT_TRUE(host.DumpFailure().empty());

  const std::vector<std::string> question = Lines(ReadFile(directory / "0001.txt"));
  ASSERT_EQ(question.size(), 1u + 25 + 1 + 25);
  EXPECT_EQ(question[0], "time 0.000000 s, mode 03h, cursor 80,2");
  EXPECT_EQ(question[2], "                    -=-=-=Do you want GUS-music? [Y/N]=-=-=-                    ");
  EXPECT_EQ(question[26], "attrs:");
  EXPECT_EQ(question[28].substr(0, 8), "03 03 03");
  EXPECT_EQ(question[28].size(), 80u * 3 - 1);

  // The welcome screen is dumped when the jokes clear it.
  bool sawWelcome = false;
  std::string last;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string text = ReadFile(entry.path());
    if (text.find("\n■ Precalin' [■■■] done.") != std::string::npos) sawWelcome = true;
    if (entry.path().filename().string() > last) last = entry.path().filename().string();
  }
  EXPECT_TRUE(sawWelcome);
  const std::vector<std::string> ending = Lines(ReadFile(directory / last));
  EXPECT_EQ(ending[0].substr(ending[0].find(',')), ", mode 03h, cursor 28,24");
  EXPECT_NE(ending[19].find("You have been watchin' Zorvanquelitrimbasco"), std::string::npos);

  const std::string lines = errors.str();
  for (std::string_view scene : {"question", "scroll", "welcome", "jokes", "debugger", "plasma", "titles",
                                 "blobs", "greetings", "ending"}) {
    EXPECT_NE(lines.find(std::string("  ") + std::string(scene) + "\n"), std::string::npos) << scene;
  }
  EXPECT_EQ(lines.find("synchro"), std::string::npos);

  // Scene starts against the script's pauses: the key at 0.5 s, the 25 scroll steps of 110 ms, the
  // welcome's BusyDelay 700, 700, 100, 100, 750, the debugger's 107 steps of BusyDelay 40.
  std::map<std::string, double> startMs;
  for (const std::string& line : Lines(lines)) {
    const size_t unit = line.find(" s  ");
    if (unit != std::string::npos) startMs[line.substr(unit + 4)] = std::stod(line.substr(0, unit)) * 1000;
  }
  const auto delayMs = [](int units) { return (units + 1) / 2 * 1001 * 0.002; };  // 2 us a poll
  EXPECT_NEAR(startMs["question"], 0, 1);
  EXPECT_NEAR(startMs["scroll"], 500, 1);
  EXPECT_NEAR(startMs["welcome"] - startMs["scroll"], 25 * 110, 1.5);
  EXPECT_NEAR(startMs["jokes"] - startMs["welcome"], 2 * delayMs(700) + 2 * delayMs(100) + delayMs(750), 1.5);
  EXPECT_NEAR(startMs["plasma"] - startMs["debugger"], 107 * delayMs(40), 1.5);

  // Each centred text stays on its cleared screen for exactly its pause: from the clear (dumped
  // with the cursor at 1,1) to the next mode switch (dumped with the text).
  std::vector<std::filesystem::path> dumps;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".txt") dumps.push_back(entry.path());
  }
  std::sort(dumps.begin(), dumps.end());
  std::vector<double> shownMs;
  double clearedMs = 0;
  for (const std::filesystem::path& dump : dumps) {
    const std::string header = Lines(ReadFile(dump)).front();
    if (header.find("mode 01h") == std::string::npos) continue;
    const double ms = std::stod(header.substr(5)) * 1000;
    if (header.ends_with("cursor 1,1"))
      clearedMs = ms;
    else
      shownMs.push_back(ms - clearedMs);
  }
  const std::vector<int> pauses = {1500, 1800, 1500, 1500, 400, 1500,              // jokes
                                   2250, 1900, 2500,                               // titles
                                   700,  700,  700,  700,  700, 1000, 900, 1400};  // greetings
  ASSERT_EQ(shownMs.size(), pauses.size());
  for (size_t i = 0; i < pauses.size(); ++i) EXPECT_NEAR(shownMs[i], delayMs(pauses[i]), 0.01) << i;
}

TEST(Headless, SameKeysGiveTheSameScreensBitForBit) {
  std::string screens[2];
  for (std::string& screen : screens) {
    // With music the show writes and deletes its module file: in a folder of its own.
    test_support::ScratchFolder folder;
    machine::MachineConfig config;
    config.currentDirectory = folder.Path().string();
    std::ostringstream errors;
    machine::Machine machine(config);
    platform::Platform platform(machine);
    intro::Intro intro(platform);
    HeadlessHost host(machine, HostOptions{{}, false}, errors);
    host.UseKeyScript(*ParseKeyScript("y@1,esc@9+1", nullptr));
    machine.SetHost(&host);
    EXPECT_EQ(RunProgram(machine, host, [&] { intro::IntroMain(intro); }), 0);
    machine.SetHost(nullptr);
    screen = TextScreenDump(machine);
    EXPECT_TRUE(errors.str().empty());
  }
  EXPECT_EQ(screens[0], screens[1]);
}

TEST(Cp437, ControlBytesAndHighHalfMapToTheirGlyphs) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x01\x1F A\x7F\xB3\xDB\xE9\xF8\xFE", 11)), " ☺▼ A⌂│█Θ°■");
}

}  // namespace
}  // namespace zorvan::frontend
