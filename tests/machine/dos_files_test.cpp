#include "machine/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A machine whose current directory is the folder "c" of a fresh folder; the folder around it
// is outside the machine's reach.
struct DosFilesFixture : ::testing::Test {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zorvan-dosfiles-" + std::to_string(::getpid()));
  std::filesystem::path disk = MadeFolder(folder / "c");
  Machine machine{InFolder(disk)};
  DosFiles& files = machine.Files();

  static std::filesystem::path MadeFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  static MachineConfig InFolder(const std::filesystem::path& path) {
    MachineConfig config;
    config.currentDirectory = path.string();
    return config;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(DosFilesFixture, WritesReadsSeeksAndDeletesThroughEmulatedMemory) {
  const char* name = "test.bin";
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
  EXPECT_EQ(files.Open("missing", 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open("nowhere\\file", 0).error, kDosErrorPathNotFound);
  // A pipe without a writer is refused at once rather than waited on.
  ASSERT_EQ(::mkfifo((disk / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(files.Open("pipe", 0).error, kDosErrorAccessDenied);
  EXPECT_EQ(files.Open(std::string_view("a\0b", 3), 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open("", 0).error, kDosErrorFileNotFound);
  EXPECT_EQ(files.Open("missing", 3).error, kDosErrorInvalidAccessCode);
  EXPECT_EQ(files.OpenCount(), 0);
}

TEST_F(DosFilesFixture, RunsOutOfHandlesAfterFifteenFiles) {
  std::ofstream(disk / "shared.bin") << "x";
  std::ofstream(disk / "kept.bin") << "kept";
  for (int i = 0; i < DosFiles::kHandleLimit - DosFiles::kFirstHandle; ++i)
    ASSERT_TRUE(files.Open("shared.bin", 0).ok);
  EXPECT_EQ(files.Open("shared.bin", 0).error, kDosErrorTooManyOpenFiles);
  // A create that finds no handle leaves the file as it was.
  EXPECT_EQ(files.Create("kept.bin").error, kDosErrorTooManyOpenFiles);
  EXPECT_EQ(Contents(disk / "kept.bin"), "kept");
}

TEST_F(DosFilesFixture, NamesResolveInTheMachinesCurrentDirectoryWithEitherSeparator) {
  std::filesystem::create_directory(disk / "sub");
  std::ofstream(disk / "sub" / "64_blob.raw") << "abc";
  const DosFileResult opened = files.Open("sub\\64_blob.raw", 0);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(files.Read(static_cast<uint16_t>(opened.value), 0x20000, 10).value, 3u);
  EXPECT_EQ(machine.Memory().Read8(0x20002), 'c');
  const DosFileResult created = files.Create("sub/new.bin");
  ASSERT_TRUE(created.ok);
  EXPECT_TRUE(std::filesystem::is_regular_file(disk / "sub" / "new.bin"));
  EXPECT_TRUE(files.Close(static_cast<uint16_t>(created.value)).ok);
  EXPECT_TRUE(files.Delete(".\\sub\\new.bin").ok);
  EXPECT_FALSE(std::filesystem::exists(disk / "sub" / "new.bin"));
  // The process's own directory does not hold the file.
  Machine elsewhere;
  EXPECT_EQ(elsewhere.Files().Open("sub\\64_blob.raw", 0).error, kDosErrorPathNotFound);
}

// Nothing outside the current directory is reached, whatever the name: a drive, a root, a ".."
// part or a link leads nowhere (3 where the path itself is refused, 5 where the name holds
// something that is not a plain file, or a read-only one). Opening is for writing here.
TEST_F(DosFilesFixture, NamesReachNothingOutsideTheDirectoryAndNothingButWritablePlainFiles) {
  const std::filesystem::path outside = folder / "outside.txt";
  std::ofstream(outside) << "outside";
  std::ofstream(disk / "x") << "x";
  std::ofstream(disk / "readonly") << "read-only";
  std::filesystem::permissions(disk / "readonly", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
  std::filesystem::create_symlink(outside, disk / "link");
  std::filesystem::create_symlink(folder / "made-by-link", disk / "dangling");
  std::filesystem::create_directory_symlink(folder, disk / "up");
  std::filesystem::create_directory(disk / "dir");
  std::filesystem::create_directory(disk / "sub");
  ASSERT_EQ(::mkfifo((disk / "pipe").c_str(), 0600), 0);
  constexpr uint16_t kPath = kDosErrorPathNotFound;
  constexpr uint16_t kDenied = kDosErrorAccessDenied;
  struct Case {
    std::string name;
    uint16_t open, create, remove;
  };
  const Case cases[] = {
      {"..\\outside.txt", kPath, kPath, kPath},
      {"../outside.txt", kPath, kPath, kPath},
      {"sub\\..\\..\\outside.txt", kPath, kPath, kPath},
      {"sub\\..\\x", kPath, kPath, kPath},
      {"/etc/passwd", kPath, kPath, kPath},
      {outside.string(), kPath, kPath, kPath},
      {"\\x", kPath, kPath, kPath},
      {"C:X", kPath, kPath, kPath},
      {"C:\\x", kPath, kPath, kPath},
      {"up\\outside.txt", kPath, kPath, kPath},
      {"sub\\", kPath, kPath, kPath},
      {"sub\\\\x", kPath, kPath, kPath},
      {"x\\y", kPath, kPath, kPath},
      {"link", kDenied, kDenied, kDenied},
      {"dangling", kDenied, kDenied, kDenied},
      {"dir", kDenied, kDenied, kDenied},
      {"pipe", kDenied, kDenied, kDenied},
      {"readonly", kDenied, kDenied, kDenied},
      {".", kDenied, kDenied, kDenied},
      {"", kDosErrorFileNotFound, kPath, kDosErrorFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.Open(c.name, 2).error, c.open);
    EXPECT_EQ(files.Create(c.name).error, c.create);
    EXPECT_EQ(files.Delete(c.name).error, c.remove);
  }
  EXPECT_EQ(files.OpenCount(), 0);
  EXPECT_EQ(Contents(outside), "outside");
  EXPECT_FALSE(std::filesystem::exists(folder / "made-by-link"));
  EXPECT_TRUE(std::filesystem::is_symlink(disk / "link"));
  EXPECT_EQ(Contents(disk / "x"), "x");
  EXPECT_EQ(Contents(disk / "readonly"), "read-only");
  // A read-only file still opens for reading.
  EXPECT_TRUE(files.Open("readonly", 0).ok);
}

// A hard link from outside the directory is a second name of the outside file: nothing written
// or created under it may reach that file, whether it is opened for writing alone or for both.
TEST_F(DosFilesFixture, NeverWritesAFileThatHasAnotherName) {
  const std::filesystem::path outside = folder / "precious.bin";
  std::ofstream(outside) << "precious";
  std::filesystem::create_hard_link(outside, disk / "vultrine.xm");
  EXPECT_EQ(files.Open("vultrine.xm", 1).error, kDosErrorAccessDenied);
  EXPECT_EQ(files.Open("vultrine.xm", 2).error, kDosErrorAccessDenied);
  EXPECT_EQ(files.Create("vultrine.xm").error, kDosErrorAccessDenied);
  EXPECT_EQ(files.OpenCount(), 0);
  EXPECT_EQ(Contents(outside), "precious");
  // Reading it is harmless, and deleting the name leaves the other one as it was.
  EXPECT_TRUE(files.Open("vultrine.xm", 0).ok);
  EXPECT_TRUE(files.Delete("vultrine.xm").ok);
  EXPECT_EQ(Contents(outside), "precious");
  // Once it has one name again, it is the machine's to write.
  std::filesystem::create_hard_link(outside, disk / "again.bin");
  std::filesystem::remove(outside);
  EXPECT_TRUE(files.Create("again.bin").ok);
}

}  // namespace
}  // namespace zorvan::machine
