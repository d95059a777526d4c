#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format_shapers.h"

namespace zorvan {
namespace {

// Every input kept in tests/player/fuzz_regressions/ (what once broke something, what reaches a
// rare path, what the fuzzers found) goes through what both fuzz targets do: loaded with its
// checks, then loaded and played for two seconds. Under the sanitizers this is where a fault
// fixed once stays fixed.
TEST(FuzzRegressions, EveryKeptInputLoadsAndPlaysCleanly) {
  const std::filesystem::path folder =
      std::filesystem::path(ZORVAN_SOURCE_DIR) / "tests/player/fuzz_regressions";
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << folder;
  for (const std::filesystem::path& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An input kept from a loader's own target (load_stm-crash-...) is shaped as that target
    // shaped it.
    const std::string name = path.filename().string();
    fuzz::ShapeFor(name.substr(0, name.find('-')), bytes);
    EXPECT_TRUE(fuzz::LoadCase(bytes.data(), bytes.size()));
    EXPECT_TRUE(fuzz::PlayCase(bytes.data(), bytes.size()));
  }
}

}  // namespace
}  // namespace zorvan
