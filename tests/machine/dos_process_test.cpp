#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

TEST(DosProcess, EnvironmentCarriesUltrasnd) {
  struct Case {
    std::string configured;
    bool present;
    uint16_t port;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"", true, 0x240, "240,1,1,7,7"},
      {"", true, 0x220, "220,1,1,7,7"},
      {"260,3,3,11,5", true, 0x240, "260,3,3,11,5"},
      {"", false, 0x240, std::nullopt},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    config.ultrasnd = c.configured;
    config.ultrasndPresent = c.present;
    config.gusPort = c.port;
    Machine machine(config);
    EXPECT_EQ(machine.Process().EnvironmentValue("ULTRASND"), c.expected);
    EXPECT_EQ(machine.Process().EnvironmentValue("COMSPEC"), "C:\\COMMAND.COM");
  }
}

TEST(DosProcess, PrefixPointsAtTheEnvironment) {
  Machine machine;
  const uint32_t psp = uint32_t{machine.Process().PrefixSegment()} << 4;
  EXPECT_EQ(machine.Memory().Read16(psp), 0x20CD);
  EXPECT_EQ(machine.Memory().Read16(psp + 0x2C), machine.DosMem().Program().environmentSegment);
  const uint32_t env = uint32_t{machine.DosMem().Program().environmentSegment} << 4;
  EXPECT_EQ(machine.Memory().Read8(env), 'C');
}

TEST(DosProcess, OversizedUltrasndStillLeavesAWellFormedBlock) {
  MachineConfig config;
  config.ultrasnd = std::string(5000, '9');
  Machine machine(config);
  EXPECT_EQ(machine.Process().EnvironmentValue("PATH"), "C:\\DOS");
  const std::optional<std::string> value = machine.Process().EnvironmentValue("ULTRASND");
  ASSERT_TRUE(value);
  EXPECT_LT(value->size(), 1024u);
}

}  // namespace
}  // namespace zorvan::machine
