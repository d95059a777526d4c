#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

// A square wave on an interrupt line, as the PC timer drives IRQ 0: high for the first half of each
// period, low for the second. The controller latches the rising edge.
class LineTicker final : public ScheduledDevice {
 public:
  LineTicker(Machine& machine, int line, TimeNs periodNs)
      : machine_(machine), line_(line), halfPeriodNs_(periodNs / 2), nextNs_(periodNs) {}
  TimeNs NextEventNs() const override { return nextNs_; }
  void AdvanceTo(TimeNs now) override {
    while (nextNs_ <= now) {
      high_ = !high_;
      if (high_) {
        machine_.Interrupts().RaiseLine(line_);
      } else {
        machine_.Interrupts().LowerLine(line_);
      }
      nextNs_ += halfPeriodNs_;
    }
  }

 private:
  Machine& machine_;
  int line_;
  TimeNs halfPeriodNs_;
  TimeNs nextNs_;
  bool high_ = false;
};

TEST(Interrupts, HandlerRunsAtTheEventTimeWithTheFlagClearAndNeverNests) {
  Machine machine;
  LineTicker ticker(machine, 0, kNsPerMs);
  machine.AddScheduledDevice(ticker);
  std::vector<TimeNs> seen;
  machine.SetVector(0x08, [&] {
    EXPECT_FALSE(machine.InterruptsEnabled());
    seen.push_back(machine.Now());
    machine.Advance(3 * kNsPerMs);  // longer than the period: the next one must wait
    machine.Out8(0x20, 0x20);
  });
  machine.Advance(5 * kNsPerMs);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], kNsPerMs);
  EXPECT_GT(seen[1], seen[0] + 3 * kNsPerMs);
}

TEST(Interrupts, DisabledInterruptsAreTakenWhenEnabledAgain) {
  Machine machine;
  LineTicker ticker(machine, 0, kNsPerMs);
  machine.AddScheduledDevice(ticker);
  int count = 0;
  machine.SetVector(0x08, [&] {
    ++count;
    machine.Out8(0x20, 0x20);
  });
  machine.DisableInterrupts();
  machine.Advance(5 * kNsPerMs + kNsPerMs / 4);  // ends while the line is high
  EXPECT_EQ(count, 0);
  machine.EnableInterrupts();
  EXPECT_EQ(count, 1);  // one latched request, however many edges came meanwhile
}

TEST(Interrupts, MaskedSlaveLineReachesItsVectorOnceUnmasked) {
  Machine machine;
  int count = 0;
  machine.SetVector(0x73, [&] {  // line 11
    ++count;
    machine.Out8(0xA0, 0x20);
    machine.Out8(0x20, 0x20);
  });
  machine.Interrupts().RaiseLine(11);
  machine.Advance(kNsPerUs);
  EXPECT_EQ(count, 0);  // line 11 starts masked
  machine.Out8(0xA1, 0xFF & ~(1 << 3));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(machine.Interrupts().InServiceBits(), 0);
}

TEST(Interrupts, UnhandledLineEndsItselfSoLowerLinesStayOpen) {
  Machine machine;
  machine.Interrupts().RaiseLine(1);
  machine.Advance(kNsPerUs);
  EXPECT_EQ(machine.Interrupts().InServiceBits(), 0);
}

// A handler that replaces its own vector while it runs, twice, goes on with what it captured, and
// the next interrupts take the last one; the sanitizers see any use of the replaced handlers'
// storage.
TEST(Interrupts, HandlerThatReplacesItsOwnVectorRunsToItsEnd) {
  Machine machine;
  LineTicker ticker(machine, 0, kNsPerMs);
  machine.AddScheduledDevice(ticker);
  std::vector<int> seen;
  const std::vector<int> first = {1, 2, 3};
  machine.SetVector(0x08, [&machine, &seen, first] {
    machine.SetVector(0x08, [&machine, &seen] {
      seen.push_back(9);
      machine.Out8(0x20, 0x20);
    });
    machine.SetVector(0x08, [&machine, &seen] {
      seen.push_back(7);
      machine.Out8(0x20, 0x20);
    });
    seen.insert(seen.end(), first.begin(), first.end());  // the old handler's own capture
    machine.Out8(0x20, 0x20);
  });
  machine.Advance(3 * kNsPerMs + kNsPerMs / 4);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 7, 7}));
}

}  // namespace
}  // namespace zorvan::machine
