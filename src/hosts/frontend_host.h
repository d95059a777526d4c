#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "hosts/key_script.h"
#include "hosts/screen_dump.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zorvan::frontend {

struct HostOptions {
  std::string dumpDirectory;  // empty: no screen dumps
  bool sceneLines = true;     // one line per scene on the error stream
};

// What every frontend does for the machine: screen dumps at their moments, scene lines and the
// program's error output on the error stream, and scripted keys.
class FrontendHost : public machine::Host {
 public:
  FrontendHost(machine::Machine& machine, HostOptions options, std::ostream& errors);
  ~FrontendHost() override;

  // Plays these keyboard bytes at their times (registered with the machine).
  void UseKeyScript(std::vector<KeyEvent> events);
  const KeyScriptDevice* Keys() const { return keys_.get(); }

  void KeyWaitStarts(machine::Machine& machine) override { Dump(machine); }
  void ScreenAboutToChange(machine::Machine& machine) override { Dump(machine); }
  void ModeAboutToChange(machine::Machine& machine) override;
  void SceneStarts(machine::Machine& machine, std::string_view name) override;
  void ErrorOutput(std::string_view text) override;

  // The program has ended: the last dump, unless one has failed already.
  void ProgramEnds(machine::Machine& machine);
  // The screen dump that could not be written, as a message; empty when all went well. The first
  // failure ends the program with exit code 1.
  std::string DumpFailure() const;

 protected:
  std::ostream& errors_;

 private:
  void Dump(machine::Machine& machine);

  machine::Machine& machine_;
  HostOptions options_;
  std::optional<ScreenDumper> dumper_;
  std::unique_ptr<KeyScriptDevice> keys_;
};

// Headless: as fast as the host allows; waiting for a key jumps to the next scripted key, and a
// wait with no key left ends the program ("zorvan: no more scripted keys").
class HeadlessHost : public FrontendHost {
 public:
  using FrontendHost::FrontendHost;
  bool WaitForInput(machine::Machine& machine) override;
};

// Runs the program on the machine until it ends and returns its exit code; the host then
// writes its last dump.
int RunProgram(machine::Machine& machine, FrontendHost& host, const std::function<void()>& program);

}  // namespace zorvan::frontend
