#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Gf1Ports;

// IRQ latch code 4 routes the card's interrupt to line 7 (vector 0Fh).
void RouteInterruptToLine7(Machine& machine, Gf1Ports& ports) {
  machine.Out8(ports.Port(0x000), 0x48);  // latches on, the next latch write is the IRQ latch
  machine.Out8(ports.Port(0x00B), 0x04);
  machine.Out8(0x21, static_cast<uint8_t>(machine.In8(0x21) & ~0x80));
}

// Timer 1 counting from F6h (ten 80 us steps, 1250 a second) with its interrupt on, started.
void StartTimer1(Machine& machine, Gf1Ports& ports) {
  ports.Write8(0x46, 0xF6);
  ports.Write8(0x45, 0x04);
  machine.Out8(ports.Port(0x008), 0x04);
  machine.Out8(ports.Port(0x009), 0x01);
}

TEST(Gf1Timer, TimerCountsDeliverTheirRateOnTheLatchedLine) {
  struct Case {
    uint8_t countReg;
    uint8_t count;
    uint8_t enable;  // 45h bit
    uint8_t start;   // P+9 bit
    uint8_t status;  // P+6 bit
    int perSecond;
  };
  for (const Case c : {Case{0x46, 0xF6, 0x04, 0x01, 0x04, 1250}, Case{0x47, 0xF6, 0x08, 0x02, 0x08, 312},
                       Case{0x46, 0x00, 0x04, 0x01, 0x04, 48}}) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.Write8(0x4C, 0x07);
    RouteInterruptToLine7(machine, ports);
    int interrupts = 0;
    machine.SetVector(0x0F, [&] {
      const uint8_t status = machine.In8(ports.Port(0x006));
      if (status & c.status) {
        ++interrupts;
        ports.Write8(0x45, 0x00);
        ports.Write8(0x45, c.enable);
      }
      machine.Out8(0x20, 0x20);
    });
    ports.Write8(c.countReg, c.count);
    ports.Write8(0x45, c.enable);
    machine.Out8(ports.Port(0x008), 0x04);
    machine.Out8(ports.Port(0x009), c.start);
    machine.Advance(kNsPerSecond);
    EXPECT_NEAR(interrupts, c.perSecond, 1) << "register " << int{c.countReg};
  }
}

TEST(Gf1Timer, UnacknowledgedTimerRaisesTheLineOnlyOnce) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.Write8(0x4C, 0x07);
  RouteInterruptToLine7(machine, ports);
  int interrupts = 0;
  machine.SetVector(0x0F, [&] {
    ++interrupts;
    machine.Out8(0x20, 0x20);
  });
  StartTimer1(machine, ports);
  machine.Advance(100 * kNsPerMs);
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(machine.In8(ports.Port(0x006)) & 0x04, 0x04);
  EXPECT_EQ(machine.In8(ports.Port(0x008)) & 0xC0, 0xC0);
}

TEST(Gf1Timer, NoInterruptWithoutTheLatchOrTheResetEnable) {
  for (const bool latch : {false, true}) {
    Machine machine;
    Gf1Ports ports(machine);
    ports.Write8(0x4C, latch ? 0x03 : 0x07);  // without latch, interrupts are on but unrouted
    if (latch) RouteInterruptToLine7(machine, ports);
    machine.Out8(0x21, 0x00);
    int interrupts = 0;
    machine.SetVector(0x0F, [&] { ++interrupts; });
    StartTimer1(machine, ports);
    machine.Advance(10 * kNsPerMs);
    EXPECT_EQ(interrupts, 0);
  }
}

// A device with events at the times it is given, each logged with its time when it comes.
class TimedEvents final : public ScheduledDevice {
 public:
  TimedEvents(Machine& machine, std::vector<std::pair<TimeNs, char>>& log) : machine_(machine), log_(log) {}
  TimeNs NextEventNs() const override { return times_.empty() ? kNever : times_.front(); }
  void AdvanceTo(TimeNs now) override {
    while (!times_.empty() && times_.front() <= now) {
      log_.emplace_back(times_.front(), 'd');
      times_.erase(times_.begin());
    }
  }
  // An event told to the machine, as a device whose next event moved earlier must.
  void Add(TimeNs whenNs) {
    times_.insert(std::upper_bound(times_.begin(), times_.end(), whenNs), whenNs);
    machine_.NoteDeviceEvent(whenNs);
  }

 private:
  Machine& machine_;
  std::vector<std::pair<TimeNs, char>>& log_;
  std::vector<TimeNs> times_;
};

// The card's timer periods come one after another without the other devices being asked; the
// events another device gains meanwhile (told to the machine from the card's handler), between
// two periods and at the same time as one, must still come in time order.
TEST(Gf1Timer, OtherDevicesEventsKeepTheirPlaceBetweenTimerPeriods) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.Write8(0x4C, 0x07);
  RouteInterruptToLine7(machine, ports);
  std::vector<std::pair<TimeNs, char>> log;
  TimedEvents events(machine, log);
  machine.AddScheduledDevice(events);
  TimeNs firstNs = -1;
  machine.SetVector(0x0F, [&] {
    log.emplace_back(machine.Now(), 'c');
    if (firstNs < 0) {
      firstNs = machine.Now();
      for (const TimeNs afterNs : {100 * kNsPerUs, 800 * kNsPerUs, 1000 * kNsPerUs, 3900 * kNsPerUs}) {
        events.Add(firstNs + afterNs);
      }
    }
    machine.In8(ports.Port(0x006));
    ports.Write8(0x45, 0x00);
    ports.Write8(0x45, 0x04);
    machine.Out8(0x20, 0x20);
  });
  StartTimer1(machine, ports);
  machine.Advance(5 * kNsPerMs);
  ASSERT_GE(firstNs, 0);
  const TimeNs periodNs = 800 * kNsPerUs;
  std::vector<std::pair<TimeNs, char>> expected;
  for (int i = 0; i < 6; ++i) expected.emplace_back(firstNs + i * periodNs, 'c');
  for (const TimeNs afterNs : {100 * kNsPerUs, 800 * kNsPerUs, 1000 * kNsPerUs, 3900 * kNsPerUs}) {
    expected.emplace_back(firstNs + afterNs, 'd');
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  while (!log.empty() && log.back().first > firstNs + 5 * periodNs) log.pop_back();
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace zorvan::machine

namespace zorvan::machine {
namespace {

TEST(Gf1Timer, BusIrq2ArrivesOnLine9AndReachesVector0Ah) {
  Machine machine;
  Gf1Ports ports(machine);
  ports.Write8(0x4C, 0x07);
  machine.Out8(ports.Port(0x000), 0x48);
  machine.Out8(ports.Port(0x00B), 0x01);  // latch code 1: IRQ 2
  int interrupts = 0;
  machine.SetVector(0x0A, [&] {
    ++interrupts;
    ports.Write8(0x45, 0x00);
    ports.Write8(0x45, 0x04);
    machine.Out8(0xA0, 0x20);
    machine.Out8(0x20, 0x20);
  });
  StartTimer1(machine, ports);
  machine.Advance(100 * kNsPerMs);
  EXPECT_NEAR(interrupts, 125, 1);
  EXPECT_EQ(machine.Interrupts().InServiceBits(), 0);
}

}  // namespace
}  // namespace zorvan::machine
