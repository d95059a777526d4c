#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gus_fixture.h"
#include "player/gus/config.h"

namespace zorvan::player {
namespace {

constexpr uint16_t kEnvironmentSegment = 0x1000;

// Lays out an environment block: each string with its zero byte, then the empty string.
void PlaceEnvironment(machine::AddressSpace& memory, const std::vector<std::string>& strings) {
  uint32_t at = uint32_t{kEnvironmentSegment} << 4;
  for (const std::string& text : strings) {
    for (char c : text) memory.Write8(at++, static_cast<uint8_t>(c));
    memory.Write8(at++, 0);
  }
  memory.Write8(at, 0);
}

struct Fields {
  uint16_t port;
  uint8_t dma;
  uint8_t irq;
  friend bool operator==(const Fields&, const Fields&) = default;
};

Fields ReadFields(const std::vector<std::string>& environment) {
  GusFixture f;
  PlaceEnvironment(f.machine.Memory(), environment);
  ReadUltrasndFrom(f.player, kEnvironmentSegment);
  return {UltrasndPortField(f.player.gus), UltrasndDmaField(f.player.gus), UltrasndIrqField(f.player.gus)};
}

TEST(Ultrasnd, FieldsFromTheEnvironment) {
  struct Case {
    std::vector<std::string> environment;
    Fields fields;
  };
  const Case cases[] = {
      {{"PROMPT=$P$G", "ULTRASND=220,1,1,5,5", "PATH=C:\\"}, {0x220, 1, 5}},
      {{"ULTRASND=240,1,1,7,7"}, {0x240, 1, 7}},
      // Cut to 12 characters, 240,5,5,11,1, which still carries 11.
      {{"ULTRASND=240,5,5,11,11"}, {0x240, 5, 11}},
      // Only the port's second character counts.
      {{"ULTRASND=34x,3,3,2,2"}, {0x240, 3, 2}},
      {{"ULTRASNDX=240,1,1,7,7"}, {0, 0, 0}},
      {{"ultrasnd=240,1,1,7,7"}, {0, 0, 0}},
      {{"PATH=C:\\", "BLASTER=A220"}, {0, 0, 0}},
      {{}, {0, 0, 0}},
      {{"ULTRASND="}, {0, 0, 0}},
      // Missing or unreadable fields give 0; a single-digit line closing the value is missing.
      {{"ULTRASND=240"}, {0x240, 0, 0}},
      {{"ULTRASND=240,1,1,7"}, {0x240, 1, 0}},
      {{"ULTRASND=270,x,1,y,7"}, {0, 0, 0}},
      {{"ULTRASND=240,12,1,15,7"}, {0x240, 12, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFields(c.environment), c.fields)
        << (c.environment.empty() ? std::string("(empty)") : c.environment.front());
  }
}

TEST(Ultrasnd, ReadersFindTheValueThroughTheProgramsPrefix) {
  struct Case {
    bool present;
    const char* value;
    Fields fields;
  };
  for (const Case& c : {Case{true, "220,1,1,5,5", {0x220, 1, 5}}, Case{true, "240,5,5,11,11", {0x240, 5, 11}},
                        Case{false, "", {0, 0, 0}}}) {
    machine::MachineConfig config;
    config.ultrasnd = c.value;
    config.ultrasndPresent = c.present;
    const auto machineOwner = std::make_unique<machine::Machine>(config);
    machine::Machine& machine = *machineOwner;
    platform::Platform platform(machine);
    Player player(platform);
    const Fields fields{GusPortFromEnv(player), GusDmaFromEnv(player), GusIrqFromEnv(player)};
    EXPECT_EQ(fields, c.fields) << c.value;
  }
}

TEST(Ultrasnd, ValueIsCutToTwelveCharacters) {
  GusFixture f;
  PlaceEnvironment(f.machine.Memory(), {"ULTRASND=240,5,5,11,11"});
  ReadUltrasndFrom(f.player, kEnvironmentSegment);
  EXPECT_EQ(std::string_view(f.player.gus.UltrasndValue.data()), "240,5,5,11,1");
}

TEST(Ultrasnd, WalkEndsInAnUnterminatedBlock) {
  GusFixture f;
  f.machine.Memory().Fill(uint32_t{kEnvironmentSegment} << 4, 0x10000, 'A');
  f.player.gus.UltrasndValue[0] = 'x';
  ReadUltrasndFrom(f.player, kEnvironmentSegment);
  EXPECT_EQ(f.player.gus.UltrasndValue[0], 0);
}

TEST(Ultrasnd, SettersStoreWithoutTouchingPorts) {
  GusFixture f;
  EXPECT_EQ(f.player.gus.Config.port, GusFixture::kPort);
  SetGusIrq(f.player, 11);
  SetGusDma(f.player, 5);
  SetGusPort(f.player, 0x260);
  EXPECT_EQ(f.player.gus.Config.irq, 11);
  EXPECT_EQ(f.player.gus.Config.dma, 5);
  EXPECT_EQ(f.player.gus.Config.port, 0x260);
  EXPECT_TRUE(f.log.empty());
}

TEST(Ultrasnd, ConfigurationDefaults) {
  const GusConfig config;
  EXPECT_EQ(config.port, 0x220);
  EXPECT_EQ(config.irq, 0);
  EXPECT_EQ(config.dma, 0);
}

}  // namespace
}  // namespace zorvan::player
