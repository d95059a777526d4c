#pragma once

#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"

namespace zorvan::test_support {

// A host that remembers what the machine told it and never supplies keys.
class RecordingHost : public machine::Host {
 public:
  bool WaitForInput(machine::Machine&) override { return false; }
  void KeyWaitStarts(machine::Machine&) override { ++keyWaits; }
  void ScreenAboutToChange(machine::Machine&) override { ++screenChanges; }
  void SceneStarts(machine::Machine& machine, std::string_view name) override {
    scenes.emplace_back(name);
    sceneTimesNs.push_back(machine.Now());
  }
  void ErrorOutput(std::string_view text) override { errors += text; }

  int keyWaits = 0;
  int screenChanges = 0;
  std::vector<std::string> scenes;
  std::vector<machine::TimeNs> sceneTimesNs;
  std::string errors;
};

}  // namespace zorvan::test_support
