#include <gtest/gtest.h>

#include <filesystem>

#include "hosts/frame_recorder.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::frontend {
namespace {

TEST(FrameRecorder, TakesAFrameAtEveryMultipleOfTheInterval) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zorvan_frame_recorder_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  machine::Machine machine;
  std::vector<machine::TimeNs> renderedAt;
  FrameRecorder recorder(machine, dir.string(), 10 * machine::kNsPerMs, [&renderedAt](machine::Machine& m) {
    renderedAt.push_back(m.Now());
    return RgbImage{1, 1, {1, 2, 3}};
  });
  machine.AddScheduledDevice(recorder);
  machine.Advance(25 * machine::kNsPerMs);
  EXPECT_EQ(recorder.FramesWritten(), 3);
  EXPECT_EQ(renderedAt, (std::vector<machine::TimeNs>{0, 10'000'000, 20'000'000}));
  EXPECT_TRUE(std::filesystem::exists(dir / "000001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "000003.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "000004.png"));
  EXPECT_TRUE(recorder.FailedPath().empty());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(VirtualTimeText(12'345'678'901), "12.345678");
}

// A frame that cannot be written (here: no such folder) ends the program at once with code 1,
// naming that file; no later frame is tried.
TEST(FrameRecorder, FirstFailedWriteEndsTheProgram) {
  machine::Machine machine;
  int rendered = 0;
  FrameRecorder recorder(machine, "/nonexistent/zorvan_frames", 10 * machine::kNsPerMs,
                         [&rendered](machine::Machine&) {
                           ++rendered;
                           return RgbImage{1, 1, {1, 2, 3}};
                         });
  machine.AddScheduledDevice(recorder);
  int code = 0;
  try {
    machine.Advance(25 * machine::kNsPerMs);
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(recorder.FailedPath(), "/nonexistent/zorvan_frames/000001.png");
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(recorder.FramesWritten(), 0);
}

}  // namespace
}  // namespace zorvan::frontend
