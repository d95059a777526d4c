#include "machine/machine.h"

#include <algorithm>

namespace zorvan::machine {

namespace {

// Until something better is installed, a hardware interrupt just ends itself, as the BIOS's
// default handlers do, so an unexpected request can never block the lines below it.
InterruptHandler EndOfInterrupt(Machine& machine, bool slave) {
  return [&machine, slave] {
    if (slave) machine.Bus().Write8(0xA0, 0x20);
    machine.Bus().Write8(0x20, 0x20);
  };
}

}  // namespace

Machine::Machine(MachineConfig config) : config_(std::move(config)), bus_(clock_) {}

bool Machine::InstallDefaultVectors() {
  bus_.Attach(pic_, 0x20, 0x21);
  bus_.Attach(pic_, 0xA0, 0xA1);
  for (uint8_t line = 0; line < 8; ++line) {
    SetVector(static_cast<uint8_t>(0x08 + line), EndOfInterrupt(*this, false));
    SetVector(static_cast<uint8_t>(0x70 + line), EndOfInterrupt(*this, true));
  }
  // Line 9 carries the bus's IRQ 2: the BIOS ends it at the slave and runs the IRQ 2 vector,
  // whose handler ends it at the master.
  SetVector(0x71, [this] {
    bus_.Write8(0xA0, 0x20);
    CallInterrupt(0x0A);
  });
  return true;
}

uint8_t Machine::InOther8(const IoDevice* owner, uint16_t port) {
  return owner == &pic_ ? bus_.Read8(pic_, port) : bus_.Read8(port);
}

void Machine::OutOther8(uint16_t port, uint8_t value) { bus_.Write8(port, value); }

// Inline where the card's events run, whose usual one is an interrupt.
[[gnu::always_inline]] inline void Machine::TakeRequests() {
  while (cpu_.interruptFlag && pic_.AnyRequest()) {
    const std::optional<uint8_t> vector = pic_.Acknowledge();
    if (!vector) break;
    CallInterrupt(*vector);
  }
}

void Machine::RunDevicesUntil(TimeNs target) {
  // A device event can run an interrupt handler, whose port accesses move the clock again; the
  // guard keeps those inner advances from stepping devices out of order.
  if (runningDevices_) return;
  // A frontend may end the program from inside a device event (its window was closed); the
  // guard must not stay set while that unwinds, and the devices are asked again afterwards.
  struct Running {
    Machine& machine;
    bool finished = false;
    explicit Running(Machine& m) : machine(m) { machine.runningDevices_ = true; }
    ~Running() {
      machine.runningDevices_ = false;
      if (!finished) machine.nextEventNs_ = std::min(machine.nextEventNs_, machine.clock_.now);
    }
  } running(*this);
  for (;;) {
    ScheduledDevice* next = nullptr;
    TimeNs nextNs = kNever;
    TimeNs othersNs = kNever;  // the earliest event of a device other than the card
    for (ScheduledDevice* device : scheduled_) {
      // The card, whose timer runs a player, by its own type: no call at all.
      const bool card = device == cardEvents_;
      const TimeNs at = card ? card_.NextEventNs() : device->NextEventNs();
      if (!card) othersNs = std::min(othersNs, at);
      if (at < nextNs) {
        nextNs = at;
        next = device;
      }
    }
    if (next == nullptr || nextNs > target) {
      nextEventNs_ = nextNs;
      running.finished = true;
      return;
    }
    // The event's own handler advances the clock without running devices: only events it
    // schedules itself make those advances look here at all.
    nextEventNs_ = kNever;
    clock_.now = std::max(clock_.now, nextNs);
    if (next != cardEvents_) {
      next->AdvanceTo(clock_.now);
      TakePendingInterrupts();
      continue;
    }
    if (RunCardEvents(target, othersNs)) {
      running.finished = true;
      return;
    }
  }
}

// The card's events one after the other, its interrupts taken, while they come before every
// other device's: the others' next events cannot have moved earlier meanwhile unless one of
// them said so (NoteDeviceEvent), so they need not be asked again. True when the card's next
// event lies beyond `target`; false when the devices must all be asked again.
bool Machine::RunCardEvents(TimeNs target, TimeNs othersNs) {
  for (;;) {
    card_.AdvanceTo(clock_.now);
    TakeRequests();
    if (nextEventNs_ != kNever) return false;
    const TimeNs cardNs = card_.NextEventNs();
    // On a tie the full scan decides: the device asked first comes first.
    if (cardNs >= othersNs) return false;
    if (cardNs > target) {
      nextEventNs_ = cardNs;
      return true;
    }
    clock_.now = std::max(clock_.now, cardNs);
  }
}

void Machine::TakeInterrupts() { TakeRequests(); }

void Machine::CallInterrupt(uint8_t number) {
  const bool savedFlag = cpu_.interruptFlag;
  cpu_.interruptFlag = false;
  ++cpu_.interruptDepth;
  // Called where it is: a handler that replaces itself keeps its storage until the return.
  const InterruptHandler* handler = cpu_.vectors[number].get();
  if (handler != nullptr && *handler) (*handler)();
  if (--cpu_.interruptDepth == 0 && !cpu_.retired.empty()) cpu_.retired.clear();
  cpu_.interruptFlag = savedFlag;  // IRET restores the flags
}

void Machine::SetVector(uint8_t number, InterruptHandler handler) {
  std::unique_ptr<InterruptHandler>& slot = cpu_.vectors[number];
  if (slot != nullptr && cpu_.interruptDepth == 0) {
    *slot = std::move(handler);
    return;
  }
  if (slot != nullptr) cpu_.retired.push_back(std::move(slot));
  slot = std::make_unique<InterruptHandler>(std::move(handler));
}

void Machine::FarCall(FarPointer entry) {
  for (const FarRoutine& far : farRoutines_) {
    if (far.linear == entry.Linear()) {
      // Copy first, as with the vectors: the routine may replace itself.
      InterruptHandler routine = far.routine;
      routine();
      return;
    }
  }
}

void Machine::SetFarRoutine(FarPointer entry, InterruptHandler routine) {
  for (FarRoutine& far : farRoutines_) {
    if (far.linear == entry.Linear()) {
      far.routine = std::move(routine);
      return;
    }
  }
  farRoutines_.push_back({entry.Linear(), std::move(routine)});
}

void Machine::EnableInterrupts() {
  cpu_.interruptFlag = true;
  TakePendingInterrupts();
}

int Machine::IdlePolls(uint16_t port, uint8_t value, int polls, TimeNs periodNs) const {
  if (polls <= 0 || periodNs <= 0 || bus_.Recording() || runningDevices_) return 0;
  const IoDevice* owner = bus_.OwnerOf(port);
  if (owner != nullptr ? !owner->ReadsStandAt(port, value) : value != 0xFF) return 0;
  // Every skipped read and the time after the last must end before the next event: then no
  // event, and so no interrupt, falls inside the step that replaces them.
  if (nextEventNs_ == kNever) return polls;
  if (nextEventNs_ <= clock_.now) return 0;
  return static_cast<int>(std::min<TimeNs>(polls, (nextEventNs_ - clock_.now - 1) / periodNs));
}

}  // namespace zorvan::machine
