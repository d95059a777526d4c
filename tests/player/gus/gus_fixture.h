#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/platform.h"
#include "player/player.h"
#include "support/card_script.h"

namespace zorvan::player {

// A fresh machine with a player on it, the card at 240h, and a recording of every port access.
struct GusFixture {
  static constexpr uint16_t kPort = 0x240;

  GusFixture() {
    player.gus.Config.port = kPort;
    machine.Bus().StartRecording(&log);
  }

  test::CardScript Script() const { return test::CardScript(kPort); }
  // Empty when the recorded accesses since the last call are exactly `script`.
  std::string Compare(const test::CardScript& script) {
    std::string result = test::CompareAccesses(log, script);
    log.clear();
    return result;
  }

  // The machine is half a megabyte: keep it off the stack.
  std::unique_ptr<machine::Machine> machineOwner = std::make_unique<machine::Machine>();
  machine::Machine& machine = *machineOwner;
  platform::Platform platform{machine};
  Player player{platform};
  std::vector<machine::BusAccess> log;
};

}  // namespace zorvan::player
