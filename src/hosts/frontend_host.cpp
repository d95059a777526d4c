#include "hosts/frontend_host.h"

#include <cstdio>

#include "machine/host.h"

namespace zorvan::frontend {

FrontendHost::FrontendHost(machine::Machine& machine, HostOptions options, std::ostream& errors)
    : errors_(errors), machine_(machine), options_(std::move(options)) {
  if (!options_.dumpDirectory.empty()) dumper_.emplace(options_.dumpDirectory);
}

FrontendHost::~FrontendHost() = default;

void FrontendHost::UseKeyScript(std::vector<KeyEvent> events) {
  keys_ = std::make_unique<KeyScriptDevice>(machine_, std::move(events));
  machine_.AddScheduledDevice(*keys_);
}

void FrontendHost::SceneStarts(machine::Machine& machine, std::string_view name) {
  if (!options_.sceneLines) return;
  char line[64];
  std::snprintf(line, sizeof line, "%10.3f s  ", static_cast<double>(machine.Now()) / 1e9);
  errors_ << line << name << '\n';
}

void FrontendHost::ModeAboutToChange(machine::Machine& machine) {
  if (dumper_ && !dumper_->DumpBeforeModeSwitch(machine)) throw machine::ProgramExit{1};
}

void FrontendHost::ErrorOutput(std::string_view text) {
  errors_ << text;
  errors_.flush();
}

// A dump that cannot be written (disk full) ends the run there: what follows would be lost too.
void FrontendHost::Dump(machine::Machine& machine) {
  if (dumper_ && !dumper_->DumpIfText(machine)) throw machine::ProgramExit{1};
}

void FrontendHost::ProgramEnds(machine::Machine& machine) {
  if (dumper_ && dumper_->FailedPath().empty()) dumper_->DumpIfText(machine);
}

std::string FrontendHost::DumpFailure() const {
  if (!dumper_ || dumper_->FailedPath().empty()) return {};
  return "cannot write screen dump " + dumper_->FailedPath();
}

bool HeadlessHost::WaitForInput(machine::Machine& machine) {
  const std::optional<machine::TimeNs> next = Keys() ? Keys()->NextPressNs() : std::nullopt;
  if (!next) {
    errors_ << "zorvan: no more scripted keys\n";
    return false;
  }
  machine.AdvanceTo(std::max(*next, machine.Now() + machine::kNsPerUs));
  return true;
}

int RunProgram(machine::Machine& machine, FrontendHost& host, const std::function<void()>& program) {
  int code = 0;
  try {
    program();
  } catch (const machine::ProgramExit& exit) {
    code = exit.code;
  }
  host.ProgramEnds(machine);
  return code;
}

}  // namespace zorvan::frontend
