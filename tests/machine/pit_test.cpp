#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

constexpr uint32_t kTimeOfDay = bda::kBase + bda::kTimerTicks;
constexpr uint32_t kMidnightFlag = bda::kBase + bda::kMidnightFlag;

uint32_t TimeOfDay(const Machine& machine) {
  return machine.Memory().Read16(kTimeOfDay) | (uint32_t{machine.Memory().Read16(kTimeOfDay + 2)} << 16);
}

TEST(Pit, DivisorGivesItsInterruptRate) {
  struct Case {
    uint8_t low, high;
    double perSecond;
  };
  // 1193182 / divisor; 0 counts 65536.
  for (const Case c : {Case{0xA9, 0x04, 1000.15}, Case{0x00, 0x00, 18.2065}, Case{0x9C, 0x2E, 100.0}}) {
    Machine machine;
    int interrupts = 0;
    machine.SetVector(0x08, [&] {
      ++interrupts;
      machine.Out8(0x20, 0x20);
    });
    machine.Out8(0x43, 0x36);
    machine.Out8(0x40, c.low);
    machine.Out8(0x40, c.high);
    constexpr int kSeconds = 20;
    machine.Advance(kSeconds * kNsPerSecond);
    EXPECT_NEAR(interrupts / double(kSeconds), c.perSecond, 0.06) << int{c.high} * 256 + c.low;
  }
}

TEST(Pit, SquareWaveIsHighForTheFirstHalfOfEachPeriod) {
  Machine machine;
  std::vector<TimeNs> at;
  machine.SetVector(0x08, [&] {
    at.push_back(machine.Now());
    machine.Out8(0x20, 0x20);
  });
  machine.Out8(0x43, 0x36);
  machine.Out8(0x40, 0xA9);
  machine.Out8(0x40, 0x04);
  const TimeNs start = machine.Now() - machine.Config().ioAccessNs;
  machine.Advance(10 * kNsPerMs);
  ASSERT_GE(at.size(), 9u);
  // The line rises at the end of each full period of 1193 input ticks.
  for (size_t k = 0; k < at.size(); ++k) {
    const TimeNs edge = start + static_cast<TimeNs>((k + 1) * 1193 * 1e9 / 1193182.0);
    EXPECT_NEAR(double(at[k]), double(edge), 2.0) << "period " << k;
  }
}

TEST(Pit, BiosHandlerCountsTheTimeOfDayAndFlagsMidnight) {
  Machine machine;
  machine.Memory().Write16(kTimeOfDay, 0);
  machine.Memory().Write16(kTimeOfDay + 2, 0);
  machine.Advance(10 * kNsPerSecond);
  EXPECT_EQ(TimeOfDay(machine), 182u);  // 18.2065 per second
  const uint32_t lastTick = kTicksPerDay - 1;
  machine.Memory().Write16(kTimeOfDay, static_cast<uint16_t>(lastTick));
  machine.Memory().Write16(kTimeOfDay + 2, static_cast<uint16_t>(lastTick >> 16));
  machine.Memory().Write8(kMidnightFlag, 0);
  machine.Advance(60 * kNsPerMs);
  EXPECT_EQ(TimeOfDay(machine), 0u);
  EXPECT_EQ(machine.Memory().Read8(kMidnightFlag), 1);
  EXPECT_EQ(machine.Interrupts().InServiceBits(), 0) << "the handler ends its interrupt";
}

}  // namespace
}  // namespace zorvan::machine
