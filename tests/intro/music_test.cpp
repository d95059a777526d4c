#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/sound_console.h"
#include "intro/stored_module.h"
#include "player/playback.h"
#include "support/intro_run.h"
#include "support/scratch_folder.h"
#include "support/text_screen.h"

namespace zorvan::intro {
namespace {

using test_support::IntroRun;
using test_support::ScratchFolder;
using test_support::TrimmedRow;

const std::string kModuleName{console::ModuleFileName};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Stored() { return {StoredModule().begin(), StoredModule().end()}; }

machine::MachineConfig In(const ScratchFolder& folder) {
  machine::MachineConfig config;
  config.currentDirectory = folder.Path().string();
  return config;
}

TEST(Music, TheModuleFileHoldsTheStoredBytesWhileTheSongPlays) {
  ScratchFolder folder(true);
  IntroRun run("y@0.5", "scroll", In(folder));
  ASSERT_EQ(run.Run(), -1);
  EXPECT_EQ(ReadFile(folder / kModuleName), Stored());
  EXPECT_EQ(ReadFile(folder / kModuleName).size(), StoredModule().size());
  EXPECT_EQ(std::string(StoredModule().begin(), StoredModule().begin() + 17), "Extended Module: ");
}

TEST(Music, TheJokesStartWhenTheSongFirstReachesOrderThree) {
  IntroRun run("y@0.5", "jokes");
  ASSERT_EQ(run.Run(), -1);
  player::Player& player = *run.Intro().console.player;
  EXPECT_EQ(player::CurrentOrder(player), console::MusicSyncOrder);
  // Within the first row of the pattern, not one poll later.
  EXPECT_EQ(player.engine.decodedRow, 0);
}

TEST(Music, TheWholeShowStopsTheMusicAndDeletesTheFileAtTheEnd) {
  ScratchFolder folder(true);
  IntroRun run("y@0.5", {}, In(folder));
  ASSERT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Scenes().back(), "ending");
  EXPECT_FALSE(std::filesystem::exists(folder / kModuleName));
  EXPECT_FALSE(run.Intro().console.player->gus.HandlerInstalled);
  EXPECT_EQ(run.Machine().Xms().HandlesInUse(), 0);
  EXPECT_EQ(TrimmedRow(run.Machine(), 18), "                 You have been watchin' Zorvanquelitrimbasco");
}

TEST(Music, EscapeInTheBlobSceneStopsTheMusicAndLeavesTheFileBehind) {
  // Where the blob scene falls depends on the song: find it first.
  machine::TimeNs blobsNs = 0;
  {
    IntroRun run("y@0.5", "blobs");
    ASSERT_EQ(run.Run(), -1);
    blobsNs = run.Machine().Now();
  }
  ScratchFolder folder(true);
  const double escAt = static_cast<double>(blobsNs) / 1e9 + 1.0;
  IntroRun run("y@0.5,esc@" + std::to_string(escAt) + "+1", {}, In(folder));
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Scenes().back(), "blobs");
  EXPECT_FALSE(run.Intro().console.player->gus.HandlerInstalled);
  EXPECT_EQ(ReadFile(folder / kModuleName), Stored());
  EXPECT_EQ(run.Machine().Xms().HandlesInUse(), 2);  // not given back on this way out
}

// A file of the module's name that cannot be written over ends the show at once with the
// run-time report, before any console line, and nothing outside the folder changes.
TEST(Music, AModuleNameThatCannotBeWrittenEndsWithTheRuntimeReport) {
  struct Case {
    const char* what;
    void (*make)(const ScratchFolder& folder, const std::filesystem::path& outside);
  };
  const Case cases[] = {
      {"read-only file",
       [](const ScratchFolder& folder, const std::filesystem::path&) {
         std::ofstream(folder / kModuleName) << "keep";
         ::chmod((folder / kModuleName).c_str(), 0444);
       }},
      {"symlink to a file outside",
       [](const ScratchFolder& folder, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside, folder / kModuleName);
       }},
      {"hard link to a file outside",
       [](const ScratchFolder& folder, const std::filesystem::path& outside) {
         std::filesystem::create_hard_link(outside, folder / kModuleName);
       }},
      {"directory",
       [](const ScratchFolder& folder, const std::filesystem::path&) {
         std::filesystem::create_directory(folder / kModuleName);
       }},
      {"pipe", [](const ScratchFolder& folder,
                  const std::filesystem::path&) { ::mkfifo((folder / kModuleName).c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder(true);
    ScratchFolder elsewhere;
    const std::filesystem::path outside = elsewhere / "precious.txt";
    std::ofstream(outside) << "precious";
    c.make(folder, outside);
    IntroRun run("y@0.5", {}, In(folder));
    const int code = run.Run();
    EXPECT_EQ(code, 5);
    EXPECT_EQ(run.Scenes().back(), "music");
    EXPECT_EQ(run.Errors().rfind("Runtime error 5: file access denied", 0), 0u) << run.Errors();
    EXPECT_NE(run.Errors().find("(vultrine.xm)"), std::string::npos) << run.Errors();
    const std::vector<uint8_t> precious = ReadFile(outside);
    EXPECT_TRUE(std::string(precious.begin(), precious.end()) == "precious") << "written through";
  }
}

TEST(Music, AnsweringNoNeverTouchesTheFileSystem) {
  ScratchFolder folder(true);
  const auto before = std::filesystem::last_write_time(folder.Path());
  ::chmod(folder.Path().c_str(), 0555);
  IntroRun run("n@0.5", {}, In(folder));
  EXPECT_EQ(run.Run(), 0);
  ::chmod(folder.Path().c_str(), 0755);
  EXPECT_EQ(std::filesystem::last_write_time(folder.Path()), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"64_blob.raw"});
}

}  // namespace
}  // namespace zorvan::intro
