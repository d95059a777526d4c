#include <gtest/gtest.h>

#include "intro/cpu_work.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zorvan::intro {
namespace {

// Stands for an interrupt handler: at one moment it makes port accesses that take `busyNs`.
class BusyHandler final : public machine::ScheduledDevice {
 public:
  BusyHandler(machine::Machine& machine, machine::TimeNs atNs, machine::TimeNs busyNs)
      : machine_(machine), atNs_(atNs), busyNs_(busyNs) {
    machine.AddScheduledDevice(*this);
  }
  machine::TimeNs NextEventNs() const override { return done_ ? machine::kNever : atNs_; }
  void AdvanceTo(machine::TimeNs now) override {
    if (done_ || now < atNs_) return;
    done_ = true;
    const machine::TimeNs until = machine_.Now() + busyNs_;
    while (machine_.Now() < until) machine_.In8(0x80);
  }

 private:
  machine::Machine& machine_;
  machine::TimeNs atNs_, busyNs_;
  bool done_ = false;
};

// However finely the work is cut, it takes its modelled time scaled by the speed, and a handler
// that runs meanwhile, even across many parts, runs alongside it instead of lengthening it.
TEST(CpuWorkInParts, TakesTheModelledTimeHoweverCutAndWhateverRunsMeanwhile) {
  struct Case {
    int parts;
    double speed;
    machine::TimeNs handlerBusyNs;
    machine::TimeNs expectedNs;
  };
  const Case cases[] = {
      {1, 1.0, 0, 20 * machine::kNsPerMs},
      {200, 1.0, 0, 20 * machine::kNsPerMs},
      {200, 1.0, 450 * machine::kNsPerUs, 20 * machine::kNsPerMs},  // across five rows
      {7, 1.0, 5 * machine::kNsPerMs, 20 * machine::kNsPerMs},
      {200, 4.0, 450 * machine::kNsPerUs, 5 * machine::kNsPerMs},
      {3, 3.0, 0, 6'666'667},
  };
  for (const Case& c : cases) {
    machine::MachineConfig config;
    config.speed = c.speed;
    machine::Machine machine(config);
    platform::Platform platform(machine);
    const machine::TimeNs start = machine.Now();
    BusyHandler handler(machine, start + 1'234'567, c.handlerBusyNs);
    CpuWorkInParts work(platform, CpuWork::kPlasmaFrame, c.parts);
    for (int part = 1; part <= c.parts; ++part) work.DoneUpTo(part);
    EXPECT_EQ(machine.Now() - start, c.expectedNs)
        << c.parts << " parts at speed " << c.speed << ", handler busy " << c.handlerBusyNs;
  }
}

}  // namespace
}  // namespace zorvan::intro
