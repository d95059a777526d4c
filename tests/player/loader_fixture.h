#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "player/gus/card_memory.h"
#include "player/gus/config.h"
#include "player/loader/load_module.h"
#include "player/loader/row_packer.h"
#include "player/player.h"
#include "support/module_builder.h"

namespace zorvan::player {

// A built sample of `count` 8-bit points rising by one from `first`: any of the builders' sample
// records with a `values` list.
template <typename Sample>
Sample Ramp(size_t count, int first) {
  Sample sample;
  for (size_t k = 0; k < count; ++k)
    sample.values.push_back(static_cast<int8_t>(first + static_cast<int>(k)));
  return sample;
}

// A folder for module files, one machine with it as the current directory and the card where
// ULTRASND would put it.
struct LoaderFixture : ::testing::Test {
  std::filesystem::path folder = TestFolder();
  machine::Machine machine{InFolder(folder)};
  platform::Platform platform{machine};
  std::unique_ptr<Player> player = std::make_unique<Player>(platform);

  LoaderFixture() {
    SetGusPort(*player, machine.Config().gusPort);
    SetGusDma(*player, machine.Config().gusDma);
    SetGusIrq(*player, machine.Config().gusIrq);
  }
  ~LoaderFixture() override { std::filesystem::remove_all(folder); }

  static std::filesystem::path TestFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("zorvan-loader-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    std::filesystem::create_directories(path);
    return path;
  }
  static machine::MachineConfig InFolder(const std::filesystem::path& path) {
    machine::MachineConfig config;
    config.currentDirectory = path.string();
    return config;
  }

  // Writes a file into the folder and gives its DOS name.
  std::string Write(const test_support::Bytes& bytes, const std::string& name = "module") {
    std::ofstream((folder / name).string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return name;
  }

  PlayerError Load(const test_support::Bytes& bytes, uint8_t useDma = 1) {
    return LoadModule(*player, Write(bytes), 0, useDma);
  }

  Song& song() { return player->song; }
  machine::AddressSpace& memory() { return machine.Memory(); }

  uint32_t InstrumentAt(unsigned i) { return song().instruments[i].Linear(); }
  InstrumentRecord Instrument(unsigned i) { return ReadInstrument(memory(), InstrumentAt(i)); }
  SampleRecord Sample(unsigned i, unsigned s = 0) {
    return ReadSample(memory(), SampleRecordAddress(memory(), InstrumentAt(i), s));
  }
  EnvelopeBlock Envelope(unsigned i) {
    return ReadEnvelopeBlock(memory(), EnvelopeBlockAddress(InstrumentAt(i)));
  }

  // The cells of one stored row.
  std::array<RowCell, kMaxChannels> Row(unsigned pattern, unsigned row) {
    std::array<RowCell, kMaxChannels> cells{};
    const FarPointer start = song().patterns[pattern];
    if (IsNull(start)) return cells;
    DecodePackedRow(memory(), FindPackedRow(memory(), start.Linear(), row), cells);
    return cells;
  }

  std::vector<uint8_t> CardBytes(uint32_t address, uint32_t count) {
    std::vector<uint8_t> bytes;
    for (uint32_t k = 0; k < count; ++k) bytes.push_back(ReadCardByte(*player, address + k));
    return bytes;
  }
};

}  // namespace zorvan::player
