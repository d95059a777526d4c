// What a handle may do by the access mode it was opened with.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/dos_files.h"
#include "machine/machine.h"

namespace zorvan::machine {
namespace {

TEST(DosAccessModes, EachModeReadsOrWritesOrBoth) {
  struct Case {
    uint8_t accessMode;
    uint16_t openError;  // 0 = opens
    bool reads, writes;
  };
  const Case cases[] = {
      {0, 0, true, false},
      {1, 0, false, true},
      {2, 0, true, true},
      {0x42, 0, true, true},  // the sharing bits above the mode are no part of it
      {0x41, 0, false, true},
      {3, kDosErrorInvalidAccessCode, false, false},
      {7, kDosErrorInvalidAccessCode, false, false},
  };
  // The machine's disk is a fresh folder holding one file.
  const std::filesystem::path disk =
      std::filesystem::temp_directory_path() / ("zorvan-access-" + std::to_string(::getpid()));
  std::filesystem::create_directories(disk);
  const std::filesystem::path name = disk / "file.bin";
  MachineConfig config;
  config.currentDirectory = disk.string();
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.accessMode});
    std::ofstream(name, std::ios::binary) << "abcd";
    Machine machine(config);
    DosFiles& files = machine.Files();
    machine.Memory().Write8(0x30000, 'Z');
    const DosFileResult opened = files.Open("file.bin", c.accessMode);
    ASSERT_EQ(opened.ok, c.openError == 0);
    if (!opened.ok) {
      EXPECT_EQ(opened.error, c.openError);
      EXPECT_EQ(files.OpenCount(), 0);
      continue;
    }
    const uint16_t handle = static_cast<uint16_t>(opened.value);
    const DosFileResult read = files.Read(handle, 0x20000, 2);
    EXPECT_EQ(read.ok, c.reads);
    EXPECT_EQ(read.ok ? read.value : read.error, c.reads ? 2u : kDosErrorAccessDenied);
    EXPECT_EQ(machine.Memory().Read8(0x20000), c.reads ? 'a' : 0);
    ASSERT_TRUE(files.Seek(handle, 3).ok);
    const DosFileResult written = files.Write(handle, 0x30000, 1);
    EXPECT_EQ(written.ok, c.writes);
    EXPECT_EQ(written.ok ? written.value : written.error, c.writes ? 1u : kDosErrorAccessDenied);
    ASSERT_TRUE(files.Close(handle).ok);
    std::string contents;
    std::getline(std::ifstream(name, std::ios::binary), contents);
    EXPECT_EQ(contents, c.writes ? "abcZ" : "abcd");
  }
  std::filesystem::remove_all(disk);
}

}  // namespace
}  // namespace zorvan::machine
