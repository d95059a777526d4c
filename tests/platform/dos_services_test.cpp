#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::platform {
namespace {

struct DosServices : ::testing::Test {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zorvan-dosservices-" + std::to_string(::getpid()));
  machine::Machine machine{InFolder(folder)};
  Platform platform{machine};

  static machine::MachineConfig InFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    machine::MachineConfig config;
    config.currentDirectory = path.string();
    return config;
  }
  ~DosServices() override { std::filesystem::remove_all(folder); }
};

// DOS tells a full disk by a short count; the run-time library's check makes that its disk write
// error, so the program's report names the failure.
TEST_F(DosServices, AWriteThatDoesNotFitFailsWithTheDiskWriteError) {
  const DosResult created = platform.DosCreate("full.bin");
  ASSERT_TRUE(created.ok);
  // The host lets this process's files grow to 16 bytes and no further, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 16;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const DosResult first = platform.DosWrite(created.value, FarPointer{0x9000, 0}, 40);
  const DosResult second = platform.DosWrite(created.value, FarPointer{0x9000, 0}, 1);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(first.ok);
  EXPECT_EQ(first.error, kDiskWriteError);
  EXPECT_EQ(first.value, 16);
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.error, kDiskWriteError);
  EXPECT_EQ(std::filesystem::file_size(folder / "full.bin"), 16u);
  EXPECT_TRUE(platform.DosClose(created.value).ok);
}

}  // namespace
}  // namespace zorvan::platform
