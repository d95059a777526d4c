#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/frontend_host.h"
#include "intro/intro.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "support/scratch_folder.h"

namespace zorvan::test_support {

// Thrown by IntroRun's host when the scene it was told to stop at starts.
struct StoppedAtScene {};

// One intro on a fresh machine under the headless host, with a key script; it can stop the run
// when a named scene starts, so the screen before that scene can be looked at.
class IntroRun {
 public:
  explicit IntroRun(std::string_view keys, std::string stopAt = {}, machine::MachineConfig config = {})
      : machine_(std::make_unique<machine::Machine>(InScratchFolder(std::move(config)))),
        platform_(*machine_),
        intro_(platform_),
        host_(*machine_, frontend::HostOptions{{}, false}, errors_, std::move(stopAt), scenes_) {
    std::string error;
    auto events = frontend::ParseKeyScript(keys, &error);
    if (events) host_.UseKeyScript(std::move(*events));
    machine_->SetHost(&host_);
  }
  ~IntroRun() { machine_->SetHost(nullptr); }

  // Runs the intro; the exit code, or -1 when it stopped at the scene.
  int Run() {
    try {
      intro::IntroMain(intro_);
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    } catch (const StoppedAtScene&) {
      return -1;
    }
  }

  // The intro runs in a folder of its own holding the blob image, unless the test names one.
  machine::MachineConfig InScratchFolder(machine::MachineConfig config) {
    if (config.currentDirectory.empty()) config.currentDirectory = folder_.Path().string();
    return config;
  }

  machine::Machine& Machine() { return *machine_; }
  platform::Platform& Platform() { return platform_; }
  intro::Intro& Intro() { return intro_; }
  const std::vector<std::string>& Scenes() const { return scenes_; }
  std::string Errors() const { return errors_.str(); }

 private:
  class Host final : public frontend::HeadlessHost {
   public:
    Host(machine::Machine& machine, frontend::HostOptions options, std::ostream& errors, std::string stopAt,
         std::vector<std::string>& scenes)
        : HeadlessHost(machine, std::move(options), errors), stopAt_(std::move(stopAt)), scenes_(scenes) {}
    void SceneStarts(machine::Machine&, std::string_view name) override {
      scenes_.emplace_back(name);
      if (name == stopAt_) throw StoppedAtScene{};
    }

   private:
    std::string stopAt_;
    std::vector<std::string>& scenes_;
  };

  ScratchFolder folder_{true};
  std::ostringstream errors_;
  std::vector<std::string> scenes_;
  std::unique_ptr<machine::Machine> machine_;
  platform::Platform platform_;
  intro::Intro intro_;
  Host host_;
};

}  // namespace zorvan::test_support
