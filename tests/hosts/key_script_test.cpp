#include <gtest/gtest.h>

#include "hosts/key_script.h"

namespace zorvan::frontend {
namespace {

constexpr machine::TimeNs kMs = machine::kNsPerMs;

TEST(KeyScript, KeysBecomeMakeAndBreakCodesAtTheirTimes) {
  struct Case {
    std::string_view script;
    std::vector<KeyEvent> events;
  };
  const Case cases[] = {
      {"n@0.5", {{500 * kMs, 0x31}, {600 * kMs, 0xB1}}},
      {"esc@20+2", {{20000 * kMs, 0x01}, {22000 * kMs, 0x81}}},
      {"N@1", {{1000 * kMs, 0x2A}, {1000 * kMs + 1000, 0x31}, {1100 * kMs, 0xB1}, {1100 * kMs + 1000, 0xAA}}},
      {"enter@0,space@0.05,7@1",
       {{0, 0x1C},
        {50 * kMs, 0x39},
        {100 * kMs, 0x9C},
        {150 * kMs, 0xB9},
        {1000 * kMs, 0x08},
        {1100 * kMs, 0x88}}},
      {"", {}},
      {"y@1,", {{1000 * kMs, 0x15}, {1100 * kMs, 0x95}}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto events = ParseKeyScript(c.script, &error);
    ASSERT_TRUE(events) << c.script << ": " << error;
    EXPECT_EQ(*events, c.events) << c.script;
  }
}

TEST(KeyScript, MalformedScriptsAreRefusedWithAReason) {
  for (std::string_view script : {"n", "n@", "n@x", "n@-1", "n@1+", "n@1+-2", "f1@1", "@1", "n@1e99", "n@nan",
                                  "n@1,x", "ü@1", "nn@1", "n@1.5.5"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, &error)) << script;
    EXPECT_FALSE(error.empty()) << script;
  }
}

}  // namespace
}  // namespace zorvan::frontend
