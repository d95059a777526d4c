#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/address_space.h"
#include "machine/bios.h"
#include "machine/clock.h"
#include "machine/cpu.h"
#include "machine/device.h"
#include "machine/dma.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/gf1/gf1_card.h"
#include "machine/host.h"
#include "machine/io_bus.h"
#include "machine/keyboard.h"
#include "machine/machine_config.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/vga.h"
#include "machine/vga_dac.h"
#include "machine/vga_status.h"
#include "machine/xms_driver.h"

namespace zorvan::machine {

// One emulated PC: the virtual clock, the I/O bus, the processor's interrupt state, the 1 MB
// address space and the devices. Everything the system's code touches lives in one of these;
// there is no other state, so two machines can run side by side in one process.
//
// Time moves only through Advance: every port access, delay and modelled CPU cost calls it. While
// the clock runs, scheduled devices are brought to their events in order, and whenever the
// interrupt flag is set a pending interrupt is taken between two accesses by calling the handler
// in the vector table, synchronously. A handler runs with the flag clear, so it never nests.
class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& Config() const { return config_; }
  TimeNs Now() const { return clock_.now; }

  // Lets `ns` of virtual time pass, running device events and interrupts on the way. Inline for
  // the usual case of a port access with no event due and no interrupt waiting.
  void Advance(TimeNs ns) {
    const TimeNs target = clock_.now + std::max<TimeNs>(ns, 0);
    if (target >= nextEventNs_) RunDevicesUntil(target);
    clock_.now = std::max(clock_.now, target);
    TakePendingInterrupts();
  }
  // The same for one bus access, whose cost is never negative: the usual case is a plain add.
  void AdvanceAccess() {
    const TimeNs target = clock_.now + accessNs_;
    if (target >= nextEventNs_) {
      RunDevicesUntil(target);
      clock_.now = std::max(clock_.now, target);  // an event's handler may have gone beyond it
    } else {
      clock_.now = target;
    }
    TakePendingInterrupts();
  }
  // Runs the clock up to an absolute time (no-op when it is already there).
  void AdvanceTo(TimeNs when) {
    if (when > clock_.now) Advance(when - clock_.now);
  }

  // A busy loop that reads `port` every `periodNs` (the read's own bus access included) has just
  // read `value`: how many more of its reads, up to `polls`, would read it again and change
  // nothing, with no device event before the time they all take has passed. The caller lets
  // that time pass in one step instead of making them. None while the bus records, so a
  // recording still holds every access.
  int IdlePolls(uint16_t port, uint8_t value, int polls, TimeNs periodNs) const;

  // Port accesses as the processor makes them: each costs one bus access of virtual time, and an
  // interrupt may be taken right after it. The card, whose ports the driver and its interrupt
  // use, is reached by its own type and inline, so each access site branches straight to its
  // port's case; so are the interrupt controllers' writes (the end of interrupt), their reads by
  // their own type out of line, and any other owner through the bus.
  [[gnu::always_inline]] uint8_t In8(uint16_t port) {
    const IoDevice* owner = bus_.OwnerOf(port);
    const uint8_t value = owner == &card_ ? bus_.Read8(card_, port) : InOther8(owner, port);
    AdvanceAccess();
    return value;
  }
  [[gnu::always_inline]] void Out8(uint16_t port, uint8_t value) {
    const IoDevice* owner = bus_.OwnerOf(port);
    if (owner == &card_) {
      bus_.Write8(card_, port, value);
    } else if (owner == &pic_) {
      bus_.Write8(pic_, port, value);
    } else {
      OutOther8(port, value);
    }
    AdvanceAccess();
  }
  uint16_t In16(uint16_t port) {
    const uint16_t value = bus_.OwnerOf(port) == &card_ ? bus_.Read16(card_, port) : bus_.Read16(port);
    AdvanceAccess();
    return value;
  }
  void Out16(uint16_t port, uint16_t value) {
    if (bus_.OwnerOf(port) == &card_) {
      bus_.Write16(card_, port, value);
    } else {
      bus_.Write16(port, value);
    }
    AdvanceAccess();
  }

  // CLI / STI. Enabling takes any interrupt that became pending meanwhile.
  void DisableInterrupts() { cpu_.interruptFlag = false; }
  void EnableInterrupts();
  bool InterruptsEnabled() const { return cpu_.interruptFlag; }

  const InterruptHandler& Vector(uint8_t number) const {
    const InterruptHandler* handler = cpu_.vectors[number].get();
    return handler != nullptr ? *handler : noHandler_;
  }
  void SetVector(uint8_t number, InterruptHandler handler);
  // Software interrupt (INT n): calls the handler with the flag cleared, as the processor does.
  void CallInterrupt(uint8_t number);
  // The registers of the software interrupt or far call under way.
  Registers& CpuRegisters() { return cpu_.registers; }
  // A far call to code that the machine's own software provides (a driver's entry point); a call
  // to an address where no such routine sits returns at once.
  void FarCall(FarPointer entry);
  void SetFarRoutine(FarPointer entry, InterruptHandler routine);

  // Devices whose events must happen on time even when nobody touches their ports.
  void AddScheduledDevice(ScheduledDevice& device) {
    scheduled_.push_back(&device);
    nextEventNs_ = clock_.now;  // its first event is asked for on the next advance
  }
  // A scheduled device whose next event moved earlier outside its own AdvanceTo (a port write
  // started a timer) tells the machine here. The machine asks the devices again only once the
  // clock reaches the earliest time it was told, so an early time costs a visit and a late one
  // would lose an event.
  void NoteDeviceEvent(TimeNs whenNs) { nextEventNs_ = std::min(nextEventNs_, whenNs); }

  // Whoever runs the machine (window, headless recorder, test); a do-nothing host until set.
  void SetHost(Host* host) { host_ = host != nullptr ? host : &defaultHost_; }
  Host& HostSide() { return *host_; }

  IoBus& Bus() { return bus_; }
  AddressSpace& Memory() { return memory_; }
  const AddressSpace& Memory() const { return memory_; }
  Pic& Interrupts() { return pic_; }

  // The devices, in the order they are built.
  Pit& Timer() { return pit_; }
  DmaController& Dma() { return dma_; }
  KeyboardController& Keyboard() { return keyboard_; }
  Vga& Video() { return vga_; }
  VgaDac& Dac() { return dac_; }
  VgaStatus& VideoStatus() { return videoStatus_; }
  Bios& BiosServices() { return bios_; }
  DosMemory& DosMem() { return dosMemory_; }
  DosFiles& Files() { return dosFiles_; }
  DosProcess& Process() { return dosProcess_; }
  Gf1Card& Card() { return card_; }
  XmsDriver& Xms() { return xms_; }

 private:
  bool InstallDefaultVectors();
  void TakePendingInterrupts() {
    if (cpu_.interruptFlag && pic_.AnyRequest()) TakeInterrupts();
  }
  void TakeInterrupts();
  void TakeRequests();  // TakeInterrupts' loop, inline in machine.cpp
  void RunDevicesUntil(TimeNs target);
  bool RunCardEvents(TimeNs target, TimeNs othersNs);
  uint8_t InOther8(const IoDevice* owner, uint16_t port);
  void OutOther8(uint16_t port, uint8_t value);

  MachineConfig config_;
  TimeNs accessNs_ = std::max<TimeNs>(config_.ioAccessNs, 0);  // one bus access
  VirtualClock clock_;
  IoBus bus_;
  Cpu cpu_;
  AddressSpace memory_;
  Pic pic_;
  std::vector<ScheduledDevice*> scheduled_;
  TimeNs nextEventNs_ = kNever;  // no scheduled device has an event before this
  bool runningDevices_ = false;
  struct FarRoutine {
    uint32_t linear = 0;
    InterruptHandler routine;
  };
  std::vector<FarRoutine> farRoutines_;
  const InterruptHandler noHandler_;
  Host defaultHost_;
  Host* host_ = &defaultHost_;
  bool defaultVectorsInstalled_ = InstallDefaultVectors();
  // Devices come after the core so that their constructors can attach to the bus, install
  // vectors and register as scheduled devices. Keep this order: later ones may use earlier ones.
  Pit pit_{*this};
  DmaController dma_{*this};
  KeyboardController keyboard_{*this};
  Vga vga_{*this};
  VgaDac dac_{*this};
  VgaStatus videoStatus_{*this};
  Bios bios_{*this};
  DosMemory dosMemory_{*this};
  DosFiles dosFiles_{*this};
  DosProcess dosProcess_{*this};
  Gf1Card card_{*this};
  const ScheduledDevice* cardEvents_ = &card_;
  XmsDriver xms_{*this};
};

}  // namespace zorvan::machine
