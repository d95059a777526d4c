#include "machine/pit.h"

#include "machine/bios.h"
#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr int kTimerLine = 0;
constexpr uint32_t kTimeOfDayAddress = bda::kBase + bda::kTimerTicks;
constexpr uint32_t kMidnightFlagAddress = bda::kBase + bda::kMidnightFlag;
// 1193182 and 10^9 share the factor 2, so every 596591 input ticks are exactly 0.5 s: the tick
// origin moves by whole multiples of that to keep the arithmetic small without any rounding drift.
constexpr int64_t kExactTicks = kPitInputHz / 2;
constexpr TimeNs kExactTicksNs = kNsPerSecond / 2;

// What the BIOS does 18.2 times a second on IRQ 0.
void BiosTimerTick(Machine& machine) {
  AddressSpace& memory = machine.Memory();
  uint32_t ticks = memory.Read16(kTimeOfDayAddress) | (uint32_t{memory.Read16(kTimeOfDayAddress + 2)} << 16);
  if (++ticks >= kTicksPerDay) {
    ticks = 0;
    memory.Write8(kMidnightFlagAddress, 1);
  }
  memory.Write16(kTimeOfDayAddress, static_cast<uint16_t>(ticks));
  memory.Write16(kTimeOfDayAddress + 2, static_cast<uint16_t>(ticks >> 16));
  machine.CallInterrupt(0x1C);  // the user timer hook; empty unless a program installs one
  machine.Bus().Write8(0x20, 0x20);
}

}  // namespace

Pit::Pit(Machine& machine) : machine_(machine) {
  machine.Bus().Attach(*this, 0x40, 0x43);
  machine.AddScheduledDevice(*this);
  machine.SetVector(0x08, [&machine] { BiosTimerTick(machine); });
  // As the BIOS leaves it: mode 3, divisor 65536, counting since power-on. The output counts as
  // high from the start without a request, so the first interrupt comes after one full period.
  output_ = true;
  Restart(0);
}

TimeNs Pit::TickTimeNs(int64_t tick) const {
  return startNs_ + (tick * kNsPerSecond + kPitInputHz - 1) / kPitInputHz;
}

int64_t Pit::TicksSinceStart(TimeNs now) const {
  if (now <= startNs_) return 0;
  return (now - startNs_) * kPitInputHz / kNsPerSecond;
}

void Pit::SetOutput(bool high) {
  if (high == output_) return;
  output_ = high;
  if (high) {
    machine_.Interrupts().RaiseLine(kTimerLine);
  } else {
    machine_.Interrupts().LowerLine(kTimerLine);
  }
}

void Pit::Restart(TimeNs now) {
  counting_ = true;
  startNs_ = now;
  nextEdgeTick_ = 0;
  ScheduleNextEdge();
}

// Finds the next output change from the current output level; nextEdgeTick_ holds the tick the
// current phase started at.
void Pit::ScheduleNextEdge() {
  const int64_t divisor = Divisor();
  const int64_t periodic = divisor < 2 ? 2 : divisor;  // 1 is not a usable period
  int64_t edge = 0;
  switch (mode_) {
    case 2:  // low for the last tick of each period
      edge = nextEdgeTick_ + (output_ ? periodic - 1 : 1);
      break;
    case 3:  // high for the first half (rounded up), low for the rest
      edge = nextEdgeTick_ + (output_ ? (periodic + 1) / 2 : periodic / 2);
      break;
    default:  // one-shot: high at terminal count, then no more changes
      if (output_) {
        nextEdgeNs_ = kNever;
        return;
      }
      edge = nextEdgeTick_ + divisor;
      break;
  }
  if (edge >= 2 * kExactTicks) {  // keep the tick numbers small, exactly
    const int64_t shift = (edge / kExactTicks - 1) * kExactTicks;
    edge -= shift;
    startNs_ += shift / kExactTicks * kExactTicksNs;
  }
  nextEdgeTick_ = edge;
  nextEdgeNs_ = TickTimeNs(edge);
}

void Pit::AdvanceTo(TimeNs now) {
  while (counting_ && nextEdgeNs_ <= now) {
    SetOutput(!output_);
    ScheduleNextEdge();
  }
}

uint16_t Pit::CurrentCount(TimeNs now) const {
  if (!counting_) return static_cast<uint16_t>(divisor_);
  const int64_t divisor = Divisor();
  const int64_t elapsed = TicksSinceStart(now) % divisor;
  if (mode_ == 3) {
    const int64_t half = (divisor + 1) / 2;
    const int64_t inPhase = elapsed < half ? elapsed : elapsed - half;
    return static_cast<uint16_t>(divisor - 2 * inPhase);
  }
  return static_cast<uint16_t>(divisor - elapsed);
}

uint8_t Pit::Read8(uint16_t port) {
  if (port != 0x40) return 0xFF;  // channels 1 and 2 are not modelled; 43h is write-only
  const uint16_t count = countLatched_ ? latchedCount_ : CurrentCount(machine_.Now());
  uint8_t value = 0;
  if (accessMode_ == 1) {
    value = static_cast<uint8_t>(count);
    countLatched_ = false;
  } else if (accessMode_ == 2) {
    value = static_cast<uint8_t>(count >> 8);
    countLatched_ = false;
  } else {
    value = readHighNext_ ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
    if (readHighNext_) countLatched_ = false;
    readHighNext_ = !readHighNext_;
  }
  return value;
}

// A write may restart the count: the machine hears of the next edge after each one.
void Pit::Write8(uint16_t port, uint8_t value) {
  WritePort(port, value);
  machine_.NoteDeviceEvent(nextEdgeNs_);
}

void Pit::WritePort(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) != 0) return;  // another channel, or the read-back command
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch
      if (!countLatched_) latchedCount_ = CurrentCount(machine_.Now());
      countLatched_ = true;
      return;
    }
    accessMode_ = access;
    const uint8_t mode = (value >> 1) & 7;
    mode_ = mode >= 6 ? static_cast<uint8_t>(mode - 4) : mode;
    writeHighNext_ = false;
    readHighNext_ = false;
    countLatched_ = false;
    counting_ = false;  // waits for its count
    nextEdgeNs_ = kNever;
    SetOutput(mode_ != 0);
    return;
  }
  if (port != 0x40) return;
  if (accessMode_ == 3 && !writeHighNext_) {
    pendingLow_ = value;
    writeHighNext_ = true;
    return;
  }
  if (accessMode_ == 1) {
    divisor_ = value;
  } else if (accessMode_ == 2) {
    divisor_ = uint32_t{value} << 8;
  } else {
    divisor_ = pendingLow_ | (uint32_t{value} << 8);
    writeHighNext_ = false;
  }
  if (mode_ != 0) SetOutput(true);
  Restart(machine_.Now());
}

}  // namespace zorvan::machine
