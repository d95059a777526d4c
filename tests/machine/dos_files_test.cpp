#include "machine/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

struct DosFilesFixture : ::testing::Test {
  Machine machine;
  DosFiles& files = machine.Files();
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("zorvan-dosfiles-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Path(const char* name) const { return (folder / name).string(); }
};

TEST_F(DosFilesFixture, WritesReadsSeeksAndDeletesThroughEmulatedMemory) {
  const std::string name = Path("test.bin");
  const DosFileResult created = files.Create(name);
  ASSERT_TRUE(created.ok);
  EXPECT_EQ(created.value, DosFiles::kFirstHandle);
  const uint16_t handle = static_cast<uint16_t>(created.value);
  for (uint32_t i = 0; i < 10; ++i) machine.Memory().Write8(0x9000'0 + i, static_cast<uint8_t>(i * 3));
  EXPECT_EQ(files.Write(handle, 0x90000, 10).value, 10u);
  ASSERT_TRUE(files.Close(handle).ok);
  EXPECT_EQ(files.Close(handle).error, kDosErrorInvalidHandle);

  const DosFileResult opened = files.Open(name, 0);
  ASSERT_TRUE(opened.ok);
  const uint16_t in = static_cast<uint16_t>(opened.value);
  EXPECT_EQ(files.Write(in, 0, 1).error, kDosErrorAccessDenied);
  EXPECT_EQ(files.Seek(in, 4).value, 4u);
  // A read past the end delivers what is there.
  EXPECT_EQ(files.Read(in, 0x20000, 100).value, 6u);
  EXPECT_EQ(machine.Memory().Read8(0x20000), 12);
  EXPECT_EQ(machine.Memory().Read8(0x20005), 27);
  // A read that would run past 1 MB wraps instead of leaving the address space.
  ASSERT_TRUE(files.Seek(in, 0).ok);
  EXPECT_EQ(files.Read(in, 0xFFFFE, 4).value, 4u);
  EXPECT_EQ(machine.Memory().Read8(0x00001), 9);
  files.Close(in);
  EXPECT_TRUE(files.Delete(name).ok);
  EXPECT_EQ(files.Open(name, 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.OpenCount(), 0);
}

TEST_F(DosFilesFixture, RefusesNamesThatNameNoFile) {
  EXPECT_EQ(files.Open(Path("missing"), 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open(Path("nowhere/file"), 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open(folder.string(), 0).error, kDosErrorAccessDenied);
  // A pipe without a writer is refused at once rather than waited on.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  EXPECT_EQ(files.Open(Path("pipe"), 0).error, kDosErrorAccessDenied);
  EXPECT_EQ(files.Open(std::string_view("a\0b", 3), 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open("", 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open(Path("missing"), 3).error, kDosErrorInvalidAccessCode);
  EXPECT_EQ(files.OpenCount(), 0);
}

TEST_F(DosFilesFixture, RunsOutOfHandlesAfterFifteenFiles) {
  const std::string name = Path("shared.bin");
  std::ofstream(name) << "x";
  for (int i = 0; i < DosFiles::kHandleLimit - DosFiles::kFirstHandle; ++i)
    ASSERT_TRUE(files.Open(name, 0).ok);
  EXPECT_EQ(files.Open(name, 0).error, kDosErrorTooManyOpenFiles);
}

TEST_F(DosFilesFixture, RelativeNamesResolveInTheMachinesCurrentDirectory) {
  std::ofstream(Path("64_blob.raw")) << "abc";
  MachineConfig config;
  config.currentDirectory = folder.string();
  Machine placed(config);
  const DosFileResult opened = placed.Files().Open("64_blob.raw", 0);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(placed.Files().Read(static_cast<uint16_t>(opened.value), 0x20000, 10).value, 3u);
  EXPECT_EQ(placed.Memory().Read8(0x20002), 'c');
  // Absolute names stay as they are; the process's own directory does not hold the file.
  EXPECT_TRUE(placed.Files().Open(Path("64_blob.raw"), 0).ok);
  EXPECT_EQ(files.Open("64_blob.raw", 0).error, kDosErrorFileNotFound);
}

}  // namespace
}  // namespace zorvan::machine
