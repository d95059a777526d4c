#include "hosts/card_options.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/dos_process.h"
#include "machine/machine_config.h"

namespace zorvan::frontend {
namespace {

// Parses a command line with the card options only.
CardOptions ParseCardOptions(std::vector<std::string> arguments) {
  CLI::App app;
  CardOptions options;
  AddCardOptions(app, options);
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes the vector back to front
  app.parse(arguments);
  return options;
}

TEST(CardOptions, ChosenCardMovesTheMachineAndItsUltrasnd) {
  const CardOptions options =
      ParseCardOptions({"--gus-port", "0x220", "--gus-dma", "5", "--gus-irq", "11", "--gus-memory", "512"});
  machine::MachineConfig config;
  config.ultrasnd = "260,7,7,2,2";  // what the host said; the command line wins
  ApplyCardOptions(options, config);
  EXPECT_EQ(config.gusPort, 0x220);
  EXPECT_EQ(config.gusDma, 5);
  EXPECT_EQ(config.gusIrq, 11);
  EXPECT_EQ(config.gusDramKb, 512u);
  EXPECT_EQ(machine::UltrasndValue(config), "220,5,5,11,11");

  machine::MachineConfig untouched;
  untouched.ultrasnd = "260,7,7,2,2";
  ApplyCardOptions(ParseCardOptions({}), untouched);
  EXPECT_EQ(untouched.ultrasnd, "260,7,7,2,2");
  EXPECT_EQ(untouched.gusPort, 0x240);
}

TEST(CardOptions, ValuesTheCardCannotTakeAreRefused) {
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--gus-port", "245"},
                                                                                   {"--gus-port", "300"},
                                                                                   {"--gus-port", "x"},
                                                                                   {"--gus-dma", "2"},
                                                                                   {"--gus-dma", "8"},
                                                                                   {"--gus-irq", "4"},
                                                                                   {"--gus-irq", "16"},
                                                                                   {"--gus-memory", "100"}}) {
    EXPECT_THROW(ParseCardOptions(bad), CLI::ParseError) << bad[0] << ' ' << bad[1];
  }
  for (const char* text : {"240", "240h", "0x240", "210", "260"}) {
    EXPECT_TRUE(ParseCardPort(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zorvan::frontend
