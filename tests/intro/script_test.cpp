#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "intro/scenes_320x200.h"
#include "intro/screens.h"
#include "support/intro_run.h"
#include "support/text_screen.h"

namespace zorvan::intro {
namespace {

using test_support::IntroRun;
using test_support::TextAttr;
using test_support::TextRow;
using test_support::TrimmedRow;

constexpr std::string_view kQuestion =
    "                    -=-=-=Do you want GUS-music? [Y/N]=-=-=-                   ";

TEST(Script, QuestionSwallowsEveryOtherKeyWithoutEchoingIt) {
  IntroRun run("x@0.1,1@0.2,esc@0.3,space@0.4,enter@0.45,n@0.5", "scroll");
  ASSERT_EQ(run.Run(), -1);
  machine::Machine& machine = run.Machine();
  EXPECT_EQ(TrimmedRow(machine, 0), "C:\\>ZORVAN");
  EXPECT_EQ(TextRow(machine, 1), std::string(kQuestion) + " ");
  for (int column = 0; column < 79; ++column) EXPECT_EQ(TextAttr(machine, 1, column), 0x03);
  EXPECT_EQ(TrimmedRow(machine, 2), "");
  EXPECT_EQ(run.Platform().CursorColumn(), 80);
  EXPECT_EQ(run.Platform().CursorRow(), 2);
  EXPECT_EQ(run.Intro().CellChar, 'n');
  EXPECT_EQ(run.Intro().MusicEnabled, 0);
  EXPECT_EQ(machine.Video().Cursor().visible, false);
}

struct WelcomeCase {
  std::string_view keys;
  uint8_t music;
  std::vector<std::string> scenes;
  friend void PrintTo(const WelcomeCase& c, std::ostream* os) { *os << c.keys; }
};

class Welcome : public ::testing::TestWithParam<WelcomeCase> {};

TEST_P(Welcome, LinesColoursAndProgressMarks) {
  IntroRun run(GetParam().keys, "jokes");
  ASSERT_EQ(run.Run(), -1);
  machine::Machine& machine = run.Machine();
  EXPECT_EQ(run.Intro().MusicEnabled, GetParam().music);
  EXPECT_EQ(run.Scenes(), GetParam().scenes);
  EXPECT_EQ(TrimmedRow(machine, 0), "Welcome to Zorvanquelitrimbasco");
  EXPECT_EQ(TrimmedRow(machine, 1), "Created from bits of CyberSpace by Mivoth for Brulo'98");
  EXPECT_EQ(TrimmedRow(machine, 2), "\xFE Precalin' [\xFE\xFE\xFE] done.");
  // "Welcome to" takes the colour left behind: the question's 3, or the sound console's 7.
  EXPECT_EQ(TextAttr(machine, 0, 0), GetParam().music == 1 ? 0x07 : 0x03);
  EXPECT_EQ(TextAttr(machine, 0, 11), 0x0B);
  EXPECT_EQ(TextAttr(machine, 1, 0), 0x03);
  EXPECT_EQ(TextAttr(machine, 1, 35), 0x0B);
  EXPECT_EQ(TextAttr(machine, 1, 41), 0x03);
  for (int column : {13, 14, 15}) EXPECT_EQ(TextRow(machine, 2)[column], '\xFE') << column;
  EXPECT_EQ(TextRow(machine, 2).substr(18, 5), "done.");
  if (GetParam().music == 1) {
    EXPECT_EQ(TrimmedRow(machine, 3), "\xFE Waiting for music synchro...");
    EXPECT_EQ(TextAttr(machine, 3, 0), 0x03);
    EXPECT_EQ(run.Platform().CursorRow(), 5);
  } else {
    EXPECT_EQ(TrimmedRow(machine, 3), "");
    EXPECT_EQ(run.Platform().CursorRow(), 4);
  }
  EXPECT_EQ(run.Platform().CursorColumn(), 1);
  for (int row = 4; row < 25; ++row) EXPECT_EQ(TrimmedRow(machine, row), "") << row;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Welcome,
    ::testing::Values(WelcomeCase{"n@0.5", 0, {"question", "scroll", "welcome", "jokes"}},
                      WelcomeCase{"N@0.5", 0, {"question", "scroll", "welcome", "jokes"}},
                      WelcomeCase{
                          "y@0.5", 1, {"question", "music", "scroll", "welcome", "synchro", "jokes"}}));

TEST(Script, TheScrollTakesTwentyFiveStepsOf110Ms) {
  IntroRun run("n@0.5", "welcome");
  ASSERT_EQ(run.Run(), -1);
  // The scroll started at the key (0.5 s and the key's way through the BIOS).
  const machine::TimeNs end = run.Machine().Now();
  EXPECT_GE(end, 3'250'000'000);
  EXPECT_LT(end, 3'250'100'000);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(TrimmedRow(run.Machine(), row), "") << row;
    EXPECT_EQ(TextAttr(run.Machine(), row, 0), 0x00) << row;
  }
}

TEST(Ending, FillsTwentyFourRowsWithoutScrolling) {
  IntroRun run("n@0.5");
  ASSERT_EQ(run.Run(), 0);
  machine::Machine& machine = run.Machine();
  for (int line = 0; line < 13; ++line) EXPECT_EQ(TrimmedRow(machine, line), kLogoLines[line]) << line;
  EXPECT_EQ(TrimmedRow(machine, 13), "");
  for (int line = 13; line < 16; ++line) EXPECT_EQ(TrimmedRow(machine, line + 1), kLogoLines[line]) << line;
  EXPECT_EQ(TrimmedRow(machine, 17), "");
  EXPECT_EQ(TrimmedRow(machine, 18), "                 You have been watchin' Zorvanquelitrimbasco");
  EXPECT_EQ(TrimmedRow(machine, 19), "");
  EXPECT_EQ(TrimmedRow(machine, 20).substr(0, 22), " For feedback, mail to");
  for (int row = 20; row < 24; ++row) EXPECT_NE(TrimmedRow(machine, row), "") << row;
  EXPECT_EQ(TrimmedRow(machine, 24), "");
  EXPECT_EQ(TextAttr(machine, 0, 2), 0x03);
  EXPECT_EQ(TextAttr(machine, 20, 1), 0x03);
  EXPECT_EQ(TextAttr(machine, 20, 23), 0x0B);  // the name part
  const std::string third = TrimmedRow(machine, 22);
  ASSERT_GE(third.size(), 16u);
  EXPECT_EQ(third.substr(third.size() - 16), " or another node");
  EXPECT_EQ(TextAttr(machine, 22, static_cast<int>(third.size()) - 1), 0x0B);
  EXPECT_EQ(TextAttr(machine, 24, 0), 0x07);  // cleared in 7 on 0, never written
  EXPECT_EQ(run.Platform().CursorRow(), 24);
  const machine::TextCursor cursor = machine.Video().Cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(machine.Memory().Read8(machine::bda::kBase + machine::bda::kCursorStartLine), 0x06);
  EXPECT_EQ(run.Scenes().back(), "ending");
}

TEST(Ending, LogoLinesHaveTheirLengthsAndCharacters) {
  constexpr size_t kLengths[kLogoLineCount] = {67, 65, 72, 70, 72, 74, 79, 76,
                                               75, 75, 71, 73, 67, 68, 41, 63};
  const std::string_view art = "$sS,'. \xDB\xDC\xDF\xE1\xE4";
  const std::string_view stars = " \xF8\xE9";
  for (int line = 0; line < kLogoLineCount; ++line) {
    EXPECT_EQ(kLogoLines[line].size(), kLengths[line]) << line;
    const std::string_view allowed = line < 13 ? art : stars;
    for (char c : kLogoLines[line]) EXPECT_NE(allowed.find(c), std::string_view::npos) << line;
  }
}

struct EscapeCase {
  std::string_view keys;
  std::string lastBeforeEnding;
};

TEST(Script, EscapeEndsTheShowOnlyWhileItIsStillTheLastScanCode) {
  const EscapeCase cases[] = {
      {"n@0.5,esc@7+3", "jokes"},  // held through a joke's pause
      {"n@0.5,esc@16+1", "debugger"},
      {"n@0.5,esc@1+0.5", "greetings"},  // released during the scroll: never seen
      {"esc@0.2+2,n@0.5", "greetings"},  // at the question: swallowed, released before a poll
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.keys);
    IntroRun run(c.keys);
    ASSERT_EQ(run.Run(), 0);
    const std::vector<std::string>& scenes = run.Scenes();
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes.back(), "ending");
    EXPECT_EQ(scenes[scenes.size() - 2], c.lastBeforeEnding);
    EXPECT_EQ(TrimmedRow(run.Machine(), 18), "                 You have been watchin' Zorvanquelitrimbasco");
    EXPECT_EQ(run.Machine().BiosServices().VideoMode(), 3);
  }
}

TEST(Script, EscapeInTheBlobSceneEndsWithoutTheEndingScreen) {
  IntroRun run("");
  run.Machine().Keyboard().PressKey(0x01);
  run.Machine().Advance(machine::kNsPerMs);
  try {
    RunBlobScene(run.Intro());
    FAIL() << "Escape must end the program";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_EQ(run.Machine().BiosServices().VideoMode(), 3);
  EXPECT_TRUE(run.Scenes().empty());
  EXPECT_EQ(run.Intro().ScenePhase, 1);
}

TEST(Script, AMissingBlobImageEndsTheShowWithTheRuntimeReport) {
  const std::filesystem::path empty =
      std::filesystem::path(::testing::TempDir()) / ("zorvan_no_blob_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  for (std::string_view keys : {"n@0.5", "y@0.5"}) {
    SCOPED_TRACE(keys);
    machine::MachineConfig config;
    config.currentDirectory = empty.string();
    IntroRun run(keys, {}, config);
    EXPECT_EQ(run.Run(), 2);
    EXPECT_EQ(run.Scenes().back(), "blobs");
    EXPECT_EQ(run.Errors(), "Runtime error 2: file not found (64_blob.raw)\n");
    EXPECT_EQ(run.Machine().BiosServices().VideoMode(), 3);
    EXPECT_EQ(TrimmedRow(run.Machine(), 0), "Runtime error 2: file not found (64_blob.raw)");
  }
  std::filesystem::remove_all(empty);
}

TEST(Script, HeadlessRunWithoutKeysLeftEndsWithExitCodeThree) {
  IntroRun run("x@0.5");
  EXPECT_EQ(run.Run(), platform::kNoMoreInputExitCode);
  EXPECT_EQ(run.Errors(), "zorvan: no more scripted keys\n");
}

}  // namespace
}  // namespace zorvan::intro
