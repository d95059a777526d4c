#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/sound_console.h"
#include "intro/stored_module.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "player/playback.h"
#include "support/scratch_folder.h"
#include "support/text_screen.h"

namespace zorvan::console {
namespace {

using test_support::ScratchFolder;
using test_support::TextAttr;
using test_support::TrimmedRow;

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The console on a machine of its own, in a folder holding the module file it loads.
struct ConsoleRun {
  explicit ConsoleRun(machine::MachineConfig config, std::span<const uint8_t> module) {
    WriteFile(folder / std::string(ModuleFileName), module);
    config.currentDirectory = folder.Path().string();
    machine = std::make_unique<machine::Machine>(config);
    platform = std::make_unique<platform::Platform>(*machine);
    console = std::make_unique<SoundConsole>(*platform);
  }
  // SoundStartup's exit code when it ended the program, nothing when it returned.
  std::optional<int> Startup() {
    try {
      SoundStartup(*console);
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(TrimmedRow(*machine, row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  ScratchFolder folder;
  std::unique_ptr<machine::Machine> machine;
  std::unique_ptr<platform::Platform> platform;
  std::unique_ptr<SoundConsole> console;
};

const std::string kBar = "[" + std::string(78, ' ') + "]";
const std::string kMemory = "[ base memory available  : 54000 bytes";

TEST(SoundConsole, EveryStepReportsOkAndTheModuleIsOnTheCard) {
  ConsoleRun run({}, intro::StoredModule());
  EXPECT_EQ(run.Startup(), std::nullopt);
  const std::vector<std::string> expected = {kBar,
                                             "",
                                             kMemory,
                                             "",
                                             "[ initializing xms... version 3.00",
                                             "[ total free xms : 15296 kb",
                                             "[ largest free xms block : 15296 kb",
                                             "",
                                             "[ initializing sound system... ok",
                                             "[ extracting music... ok",
                                             "[ uploading samples to gus... ok"};
  EXPECT_EQ(run.Rows(), expected);
  EXPECT_EQ(TextAttr(*run.machine, 0, 0), 0x1F);
  EXPECT_EQ(TextAttr(*run.machine, 0, 79), 0x1F);
  EXPECT_EQ(TextAttr(*run.machine, 1, 0), 0x07);  // no title: row 2 stays black
  for (int row = 2; row < 11; ++row) EXPECT_EQ(TextAttr(*run.machine, row, 0), 0x07) << row;
  // The largest-block line keeps its trailing space; the cursor waits below an empty line.
  EXPECT_EQ(test_support::TextRow(*run.machine, 6).substr(0, 36), "[ largest free xms block : 15296 kb ");
  EXPECT_EQ(run.platform->CursorRow(), 13);
  EXPECT_EQ(run.machine->Xms().HandlesInUse(), 2);
  EXPECT_EQ(run.machine->Xms().TotalFreeKb(), 15296 - 128);
  EXPECT_GT(run.console->player->song.songLength, 0);
}

struct FailureCase {
  std::string name;
  machine::MachineConfig config;
  std::vector<uint8_t> module;  // empty: the stored module
  std::vector<std::string> lastLines;
  int handlesHeld;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

machine::MachineConfig WithoutXms() {
  machine::MachineConfig config;
  config.xmsPresent = false;
  return config;
}

machine::MachineConfig WithXmsKb(uint32_t kb) {
  machine::MachineConfig config;
  config.xmsKb = kb;
  return config;
}

std::vector<uint8_t> StoredModuleCut(size_t bytes) {
  return {intro::StoredModule().begin(), intro::StoredModule().begin() + static_cast<long>(bytes)};
}

class SoundConsoleFailure : public ::testing::TestWithParam<FailureCase> {};

// Every failure prints its line where the step stands and ends the program with 0.
TEST_P(SoundConsoleFailure, PrintsItsLineAndEndsWithZero) {
  const FailureCase& c = GetParam();
  const std::vector<uint8_t> stored(intro::StoredModule().begin(), intro::StoredModule().end());
  ConsoleRun run(c.config, c.module.empty() ? stored : c.module);
  EXPECT_EQ(run.Startup(), 0);
  std::vector<std::string> rows = run.Rows();
  ASSERT_GE(rows.size(), c.lastLines.size());
  rows.erase(rows.begin(), rows.end() - static_cast<long>(c.lastLines.size()));
  EXPECT_EQ(rows, c.lastLines);
  EXPECT_EQ(run.machine->Xms().HandlesInUse(), c.handlesHeld);
  // Nothing plays and the module file stays.
  EXPECT_TRUE(std::filesystem::exists(run.folder / std::string(ModuleFileName)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundConsoleFailure,
    ::testing::Values(
        FailureCase{"NoDriver", WithoutXms(), {}, {kBar, "", kMemory, "", "[ no xms driver found!"}, 0},
        FailureCase{"TwelveKb",
                    WithXmsKb(12),
                    {},
                    {"[ initializing xms... version 3.00", "[ total free xms : 12 kb",
                     "[ largest free xms block : 12 kb", "[ XMS memory allocation error"},
                    0},
        FailureCase{"RoomForOneBlock",
                    WithXmsKb(100),
                    {},
                    {"[ largest free xms block : 100 kb", "[ XMS memory allocation error"},
                    1},
        FailureCase{"NotAModule",
                    {},
                    std::vector<uint8_t>(2000, 0x55),
                    {"[ initializing sound system... ok", "[ extracting music... ok",
                     "[ uploading samples to gus...unknown module format"},
                    2},
        FailureCase{
            "CutShort", {}, StoredModuleCut(50000), {"[ uploading samples to gus...corrupted module"}, 2}),
    [](const auto& info) { return info.param.name; });

TEST(SoundConsole, ShutdownDrawsAFreshHeaderAndGivesTheExtendedMemoryBack) {
  ConsoleRun run({}, intro::StoredModule());
  ASSERT_EQ(run.Startup(), std::nullopt);
  StartMusic(*run.console);
  run.machine->Advance(100'000'000);
  StopMusic(*run.console);
  ConsoleShutdown(*run.console);
  EXPECT_EQ(run.Rows(), std::vector<std::string>{kBar});
  EXPECT_EQ(run.machine->Xms().HandlesInUse(), 0);
  EXPECT_EQ(run.machine->Xms().TotalFreeKb(), 15296);
  EXPECT_FALSE(run.console->player->gus.HandlerInstalled);
}

TEST(SoundConsole, SyncWaitsForOrderThreeAndGivesUpWhenTheSongStands) {
  struct Case {
    const char* ultrasnd;
    bool reached;
  };
  // No card at 220h, and a line the card cannot put its interrupt on: the song never starts.
  for (const Case c : {Case{"240,1,1,7,7", true}, Case{"220,1,1,7,7", false}, Case{"240,1,1,9,9", false}}) {
    SCOPED_TRACE(c.ultrasnd);
    machine::MachineConfig config;
    config.ultrasnd = c.ultrasnd;
    ConsoleRun run(config, intro::StoredModule());
    ASSERT_EQ(run.Startup(), std::nullopt);
    StartMusic(*run.console);
    int polls = 0;
    const machine::TimeNs start = run.machine->Now();
    WaitMusicSync(*run.console, [&] {
      ++polls;
      run.machine->Advance(100'000);  // what the caller's poll costs
    });
    const double waited = static_cast<double>(run.machine->Now() - start) / 1e9;
    EXPECT_GT(polls, 0);
    if (c.reached) {
      EXPECT_EQ(player::CurrentOrder(*run.console->player), MusicSyncOrder);
      EXPECT_LT(waited, 15.0);
    } else {
      EXPECT_EQ(player::CurrentOrder(*run.console->player), 0);
      EXPECT_NEAR(waited, 20.0, 0.1);
    }
    // Already there: no wait at all.
    if (c.reached) {
      polls = 0;
      WaitMusicSync(*run.console, [&] { ++polls; });
      EXPECT_EQ(polls, 0);
    }
    StopMusic(*run.console);
  }
}

}  // namespace
}  // namespace zorvan::console
