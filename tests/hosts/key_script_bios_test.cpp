// Every key a script can name, played into the machine and read back from the BIOS as the program
// reads it: scan code high, character low.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/key_script.h"
#include "machine/machine.h"

namespace zorvan::frontend {
namespace {

struct Key {
  std::string name;
  uint16_t bios;
};

// The keys of a US keyboard by its rows, with the scan code of each row's first key.
std::vector<Key> EveryScriptKey() {
  std::vector<Key> keys;
  const struct {
    const char* letters;
    uint8_t firstScan;
  } rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  for (const auto& row : rows) {
    for (int i = 0; row.letters[i] != '\0'; ++i) {
      const char c = row.letters[i];
      const uint16_t scan = static_cast<uint16_t>((row.firstScan + i) << 8);
      keys.push_back({std::string(1, c), static_cast<uint16_t>(scan | c)});
      keys.push_back(
          {std::string(1, static_cast<char>(c - 'a' + 'A')), static_cast<uint16_t>(scan | (c - 'a' + 'A'))});
    }
  }
  const std::string digits = "1234567890";
  for (size_t i = 0; i < digits.size(); ++i) {
    keys.push_back({std::string(1, digits[i]), static_cast<uint16_t>(((0x02 + i) << 8) | digits[i])});
  }
  keys.push_back({"esc", 0x011B});
  keys.push_back({"enter", 0x1C0D});
  keys.push_back({"space", 0x3920});
  return keys;
}

TEST(KeyScriptBios, EveryKeyReachesTheProgramAsItsCode) {
  const std::vector<Key> keys = EveryScriptKey();
  ASSERT_EQ(keys.size(), 26u * 2 + 10 + 3);
  std::string script;
  for (size_t i = 0; i < keys.size(); ++i) {
    script += (i ? "," : "") + keys[i].name + "@" + std::to_string(0.2 * double(i + 1));
  }
  std::string error;
  const auto events = ParseKeyScript(script, &error);
  ASSERT_TRUE(events) << error;
  machine::Machine machine;
  KeyScriptDevice device(machine, *events);
  machine.AddScheduledDevice(device);
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].name);
    machine.Advance(200 * machine::kNsPerMs);
    const std::optional<uint16_t> read = machine.BiosServices().ReadKey();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, keys[i].bios);
  }
}

}  // namespace
}  // namespace zorvan::frontend
