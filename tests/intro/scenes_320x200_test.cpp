#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "intro/blob_image_file.h"
#include "intro/blobs.h"
#include "intro/cpu_work.h"
#include "intro/plasma.h"
#include "intro/primitives.h"
#include "intro/scenes_320x200.h"
#include "support/intro_run.h"
#include "support/text_screen.h"

namespace zorvan::intro {
namespace {

using test_support::IntroRun;

constexpr uint32_t kGraphicsMemory = 0xA0000;

machine::DacColor DacEntry(machine::Machine& machine, int index) { return machine.Dac().Entries()[index]; }

using Screen = std::vector<uint8_t>;

std::span<uint8_t, kScreenPixels> View(Screen& screen) {
  return std::span<uint8_t, kScreenPixels>(screen.data(), kScreenPixels);
}

// Copies the 320x200 screen `count` times, every `everyNs` of virtual time from `fromNs`, as a
// display refresh sees it, whatever the program is doing at that moment.
class ScreenSampler final : public machine::ScheduledDevice {
 public:
  ScreenSampler(machine::Machine& machine, machine::TimeNs fromNs, machine::TimeNs everyNs, size_t count)
      : machine_(machine), nextNs_(fromNs), everyNs_(everyNs), count_(count) {
    machine.AddScheduledDevice(*this);
  }
  machine::TimeNs NextEventNs() const override { return samples.size() < count_ ? nextNs_ : machine::kNever; }
  void AdvanceTo(machine::TimeNs now) override {
    const auto screen = machine_.Memory().View(kGraphicsMemory, kScreenPixels);
    for (; nextNs_ <= now && samples.size() < count_; nextNs_ += everyNs_) {
      samples.emplace_back(screen.begin(), screen.end());
    }
  }
  std::vector<Screen> samples;

 private:
  machine::Machine& machine_;
  machine::TimeNs nextNs_, everyNs_;
  size_t count_;
};

// The ramp a flash leaves, seen through DAC entries 0, 63 and 255 (6-bit values): red keeps
// only the low six bits of 64 and 80, violet those of q + 400.
TEST(WhiteFlash, RampByScenePhaseAndNoneAtExactly700Or1400) {
  using machine::DacColor;
  const DacColor white{63, 63, 63};
  struct Case {
    uint16_t phase;
    DacColor entry0, entry63, entry255;
  };
  const Case cases[] = {
      {0, {0, 0, 16}, {15, 0, 16}, {63, 0, 16}},  // red
      {699, {0, 0, 16}, {15, 0, 16}, {63, 0, 16}},
      {700, white, white, white},                // none: the palette stays white
      {701, {0, 1, 0}, {0, 1, 15}, {0, 1, 63}},  // blue
      {1399, {0, 1, 0}, {0, 1, 15}, {0, 1, 63}},
      {1400, white, white, white},
      {1401, {0, 0, 16}, {15, 0, 31}, {63, 0, 15}},  // violet
      {2100, {0, 0, 16}, {15, 0, 31}, {63, 0, 15}},
      {65535, {0, 0, 16}, {15, 0, 31}, {63, 0, 15}},
  };
  for (const Case& c : cases) {
    IntroRun run("");
    SetVideoMode(run.Intro(), 0x13);
    run.Intro().ScenePhase = c.phase;
    WhiteFlash(run.Intro());
    machine::Machine& m = run.Machine();
    EXPECT_EQ(DacEntry(m, 0), c.entry0) << "phase " << c.phase;
    EXPECT_EQ(DacEntry(m, 63), c.entry63) << "phase " << c.phase;
    EXPECT_EQ(DacEntry(m, 255), c.entry255) << "phase " << c.phase;
    const auto screen = m.Memory().View(kGraphicsMemory, kScreenPixels);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t v) { return v == 63; }));
  }
}

TEST(WhiteFlash, TakesItsDelayTheFillAndAtMostThreeFramesOfRetraceWaits) {
  IntroRun run("");
  SetVideoMode(run.Intro(), 0x13);
  const machine::TimeNs start = run.Machine().Now();
  WhiteFlash(run.Intro());
  const machine::TimeNs length = run.Machine().Now() - start;
  // 100 ms, the screen fill, and three retrace waits of at most a frame each.
  EXPECT_GE(length, 100 * machine::kNsPerMs);
  EXPECT_LE(length, 100 * machine::kNsPerMs + 5 * machine::kNsPerMs + 3 * machine::kNsPerSecond / 70);
}

TEST(ShowCenteredText, ColumnsOfEveryText) {
  struct Case {
    std::string_view text;
    int column;
  };
  const Case cases[] = {
      {"Hmmmzz,...", 17},
      {"Code alway turns out different...", 6},
      {"and those bugs, bugs, bugs....", 7},
      {"I can't get them out of my", 9},
      {"...source...", 16},
      {"Maybe thiz will help...", 11},
      {"Mivoth", 19},
      {"Presents", 18},
      {"Zorvanquelitrimbasco", 12},
      {"           Greetz", 14},
      {"Tam'93            ", 13},
      {"           Vrel", 15},
      {"        ZKT", 17},
      {" Morvast           ", 13},
      {"  Everybody watchin' right now", 7},
      {"         All of you at Brulo'98", 7},
      {"want more? read the inphophile!  ", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(CenteredColumn(c.text), c.column) << c.text;
}

// 22 - 16.5 = 5.5 rounds away from zero: the 33 characters fill columns 6 to 38 of the
// 40-column screen, in the caller's colours.
TEST(ShowCenteredText, WritesOnAFreshFortyColumnScreen) {
  IntroRun run("");
  platform::Platform& p = run.Platform();
  p.SetTextColor(10);
  p.SetTextBackground(0);
  p.WriteText("left over");
  ShowCenteredText(run.Intro(), "Code alway turns out different...", 11, 0);
  machine::Machine& m = run.Machine();
  EXPECT_EQ(m.BiosServices().VideoMode(), 1);
  EXPECT_EQ(m.BiosServices().Columns(), 40);
  const std::string row = test_support::TrimmedRow(m, 10);
  EXPECT_EQ(row, "     Code alway turns out different...");
  EXPECT_EQ(test_support::TrimmedRow(m, 0), "");
  EXPECT_EQ(m.Memory().Read8(m.BiosServices().TextCellAddress(10, 5) + 1), 0x0A);
}

TEST(RunPlasma, EndsAtPhase2100WithTheLastFrameOnScreenAndTakesItsModelledTime) {
  IntroRun run("");
  SetVideoMode(run.Intro(), 0x13);
  FillSineTable(run.Intro().PlasmaSine);
  const machine::TimeNs start = run.Machine().Now();
  RunPlasma(run.Intro());
  const double seconds = static_cast<double>(run.Machine().Now() - start) / 1e9;
  EXPECT_EQ(run.Intro().ScenePhase, kPlasmaEndPhase);
  std::vector<uint8_t> expected(kScreenPixels);
  DrawPlasmaFrame(run.Intro().PlasmaSine, 2098,
                  std::span<uint8_t, kScreenPixels>(expected.data(), kScreenPixels));
  const auto screen = run.Machine().Memory().View(kGraphicsMemory, kScreenPixels);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), expected.begin()));
  // 1,050 frames of about 20 ms and 35 flashes of 100 ms with their retrace waits.
  EXPECT_GT(seconds, 21.0 + 35 * 0.1);
  EXPECT_LT(seconds, 21.5 + 35 * (0.1 + 0.005 + 3.0 / 70));
  // The violet ramp of the last flash (t = 2040) is still loaded.
  EXPECT_EQ(DacEntry(run.Machine(), 63), (machine::DacColor{15, 0, 31}));
}

// The frame goes into video memory row by row while its time passes: halfway through a step
// the screen holds the new frame down to about the middle row and the previous one below.
TEST(RunPlasma, HalfwayThroughAFrameTheNewOneReachesTheMiddleRow) {
  IntroRun run("");
  SetVideoMode(run.Intro(), 0x13);
  FillSineTable(run.Intro().PlasmaSine);
  const SineTable& sine = run.Intro().PlasmaSine;
  // The last two frames, neither of them after a flash; the one before them is on screen.
  Screen older(kScreenPixels), newer(kScreenPixels);
  DrawPlasmaFrame(sine, 2094, View(older));
  DrawPlasmaFrame(sine, 2096, View(newer));
  std::copy(older.begin(), older.end(), run.Machine().Memory().View(kGraphicsMemory, kScreenPixels).begin());
  run.Intro().ScenePhase = 2096;
  const machine::TimeNs halfway = run.Machine().Now() + CpuWorkNs(CpuWork::kPlasmaFrame) / 2;
  ScreenSampler sampler(run.Machine(), halfway + 50 * machine::kNsPerUs, 1, 1);
  RunPlasma(run.Intro());
  ASSERT_EQ(sampler.samples.size(), 1u);
  const Screen& seen = sampler.samples.front();
  auto rowIs = [&seen](const Screen& frame, int y) {
    return std::equal(seen.begin() + y * kScreenWidth, seen.begin() + (y + 1) * kScreenWidth,
                      frame.begin() + y * kScreenWidth);
  };
  int firstOld = 0;
  while (firstOld < kScreenHeight && rowIs(newer, firstOld)) ++firstOld;
  EXPECT_GE(firstOld, 98);
  EXPECT_LE(firstOld, 102);
  for (int y = firstOld; y < kScreenHeight; ++y) ASSERT_TRUE(rowIs(older, y)) << "row " << y;
}

// The fade is most of a blob step's work, so the display shows the faded screen most of the
// time. Every sample is one of the step's states: after the first blob, after the second, or
// faded.
TEST(RunBlobScene, TheDisplayShowsTheFadedScreenMostOfTheTime) {
  IntroRun run("");
  FillSineTable(run.Intro().BlobSine);
  const machine::TimeNs start = run.Machine().Now();
  // From a little after the set-up, for twelve steps, at times that fall all over the steps.
  ScreenSampler sampler(run.Machine(), start + 20 * machine::kNsPerMs, 700 * machine::kNsPerUs, 206);
  RunBlobScene(run.Intro());
  ASSERT_EQ(sampler.samples.size(), 206u);

  enum class State { kFirstBlob, kSecondBlob, kFaded };
  std::vector<std::pair<Screen, State>> states;
  Screen screen(kScreenPixels, 0);
  for (int k = kBlobFirstStep; k < kBlobFirstStep + 2 * 16; k += 2) {
    DrawBlob(View(screen), run.Intro().BlobImage, BlobPosition(run.Intro().BlobSine, k));
    states.emplace_back(screen, State::kFirstBlob);
    DrawBlob(View(screen), run.Intro().BlobImage, BlobPosition(run.Intro().BlobSine, k + 1));
    states.emplace_back(screen, State::kSecondBlob);
    DarkenScreen(View(screen));
    states.emplace_back(screen, State::kFaded);
  }
  int faded = 0;
  for (size_t i = 0; i < sampler.samples.size(); ++i) {
    const auto state = std::find_if(states.begin(), states.end(),
                                    [&](const auto& entry) { return entry.first == sampler.samples[i]; });
    ASSERT_NE(state, states.end()) << "sample " << i << " is no state of a step";
    if (state->second == State::kFaded) ++faded;
  }
  // The fade's share of a step is 64,000 of its 72,192 pixels.
  EXPECT_GT(faded, static_cast<int>(sampler.samples.size()) * 8 / 10);
  EXPECT_LT(faded, static_cast<int>(sampler.samples.size()));
}

// The blob steps charge their modelled time, which --speed divides.
TEST(RunBlobScene, ThreePassesOfModelledStepsScaledBySpeed) {
  struct Case {
    double speed;
    double seconds;  // 3 x 129 steps of 12 ms
  };
  for (const Case c : {Case{1.0, 4.644}, Case{4.0, 4.644 / 4}}) {
    machine::MachineConfig config;
    config.speed = c.speed;
    IntroRun run("", {}, config);
    const machine::TimeNs start = run.Machine().Now();
    RunBlobScene(run.Intro());
    const double seconds = static_cast<double>(run.Machine().Now() - start) / 1e9;
    EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.05) << "speed " << c.speed;
    EXPECT_EQ(run.Intro().ScenePhase, 3);
    EXPECT_EQ(run.Machine().BiosServices().VideoMode(), 0x13);
    // The last DAC entry of the blob palette.
    EXPECT_EQ(DacEntry(run.Machine(), 255), (machine::DacColor{63, 15, 61}));
  }
}

class BlobImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::path(::testing::TempDir()) / ("zorvan_blob_" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    config.currentDirectory = directory.string();
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  void WriteBlobFile(size_t size) {
    std::ofstream file(directory / "64_blob.raw", std::ios::binary);
    for (size_t i = 0; i < size; ++i) file.put(static_cast<char>(200 + i % 50));
  }
  std::filesystem::path directory;
  machine::MachineConfig config;
};

TEST_F(BlobImageFile, MissingFileEndsWithTheRuntimeErrorInTextMode) {
  IntroRun run("", {}, config);
  try {
    RunBlobScene(run.Intro());
    FAIL() << "a missing blob image must end the program";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 2);
  }
  EXPECT_EQ(run.Errors(), "Runtime error 2: file not found (64_blob.raw)\n");
  EXPECT_EQ(run.Machine().BiosServices().VideoMode(), 3);
  EXPECT_EQ(run.Intro().ScenePhase, 0);
}

TEST_F(BlobImageFile, ShortFileFillsOnlyTheStartAndALongOneOnlyTheImage) {
  struct Case {
    size_t fileBytes;
    size_t filled;
  };
  for (const Case c : {Case{0, 0}, Case{10, 10}, Case{4095, 4095}, Case{5000, 4096}}) {
    WriteBlobFile(c.fileBytes);
    IntroRun run("", {}, config);
    run.Intro().BlobImage.fill(0x55);
    LoadBlobImage(run.Intro());
    const BlobBytes& image = run.Intro().BlobImage;
    for (size_t i = 0; i < image.size(); ++i) {
      const uint8_t expected = i < c.filled ? static_cast<uint8_t>(200 + i % 50) : 0x55;
      ASSERT_EQ(image[i], expected) << c.fileBytes << " bytes, at " << i;
    }
  }
}

}  // namespace
}  // namespace zorvan::intro
