#include "machine/xms_driver.h"

#include <algorithm>
#include <limits>

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr uint16_t kInstallationCheck = 0x4300;
constexpr uint16_t kGetEntryPoint = 0x4310;
constexpr uint8_t kInstalled = 0x80;

constexpr uint8_t kGetVersion = 0x00;
constexpr uint8_t kQueryFree = 0x08;
constexpr uint8_t kAllocate = 0x09;
constexpr uint8_t kFree = 0x0A;

constexpr uint16_t kInternalRevision = 0x0100;
constexpr uint16_t kHmaExists = 1;

uint16_t Clamp16(uint32_t kb) {
  return static_cast<uint16_t>(std::min<uint32_t>(kb, std::numeric_limits<uint16_t>::max()));
}

}  // namespace

XmsDriver::XmsDriver(Machine& machine)
    : machine_(machine), present_(machine.Config().xmsPresent), poolKb_(machine.Config().xmsKb) {
  if (!present_) return;
  machine_.SetVector(0x2F, [this, previous = machine_.Vector(0x2F)] {
    const uint16_t ax = machine_.CpuRegisters().ax;
    if (ax == kInstallationCheck || ax == kGetEntryPoint) {
      Multiplex();
    } else if (previous) {
      previous();
    }
  });
  machine_.SetFarRoutine(kEntry, [this] { Call(); });
}

void XmsDriver::Multiplex() {
  Registers& r = machine_.CpuRegisters();
  if (r.ax == kInstallationCheck) {
    r.SetAl(kInstalled);
  } else {
    r.es = kEntry.segment;
    r.bx = kEntry.offset;
  }
}

void XmsDriver::Call() {
  Registers& r = machine_.CpuRegisters();
  switch (r.Ah()) {
    case kGetVersion:
      r.ax = kVersion;
      r.bx = kInternalRevision;
      r.dx = kHmaExists;
      break;
    case kQueryFree:
      r.ax = LargestFreeKb();
      r.dx = TotalFreeKb();
      r.SetBl(r.dx == 0 ? kXmsAllMemoryAllocated : 0);
      break;
    case kAllocate:
      Allocate(r.dx);
      break;
    case kFree:
      Free(r.dx);
      break;
    default:
      r.ax = 0;
      r.SetBl(kXmsNotImplemented);
      break;
  }
}

void XmsDriver::Allocate(uint16_t kb) {
  Registers& r = machine_.CpuRegisters();
  r.ax = 0;
  const auto free = std::find_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return !b.used; });
  if (free == blocks_.end()) {
    r.SetBl(kXmsAllHandlesInUse);
    return;
  }
  const uint32_t start = FindGap(kb);
  if (start + kb > poolKb_) {
    r.SetBl(kXmsAllMemoryAllocated);
    return;
  }
  *free = Block{true, start, kb};
  r.ax = 1;
  r.dx = static_cast<uint16_t>(free - blocks_.begin() + 1);
}

void XmsDriver::Free(uint16_t handle) {
  Registers& r = machine_.CpuRegisters();
  if (handle == 0 || handle > kHandleCount || !blocks_[handle - 1].used) {
    r.ax = 0;
    r.SetBl(kXmsInvalidHandle);
    return;
  }
  blocks_[handle - 1] = Block{};
  r.ax = 1;
}

uint32_t XmsDriver::FindGap(uint32_t kb) const {
  // Candidate starts are the pool's start and the end of every block; a start fits when no
  // block overlaps [start, start + kb).
  const auto fits = [this, kb](uint32_t start) {
    if (start + kb > poolKb_) return false;
    return std::none_of(blocks_.begin(), blocks_.end(), [&](const Block& b) {
      return b.used && b.sizeKb > 0 && b.startKb < start + kb && start < b.startKb + b.sizeKb;
    });
  };
  uint32_t best = poolKb_;
  if (fits(0)) best = 0;
  for (const Block& b : blocks_) {
    const uint32_t start = b.startKb + b.sizeKb;
    if (b.used && start < best && fits(start)) best = start;
  }
  return best;
}

uint16_t XmsDriver::TotalFreeKb() const {
  uint32_t used = 0;
  for (const Block& b : blocks_) used += b.used ? b.sizeKb : 0;
  return Clamp16(poolKb_ - used);
}

uint16_t XmsDriver::LargestFreeKb() const {
  // Gaps lie between the pool's start, the blocks in address order and the pool's end.
  std::array<const Block*, kHandleCount> used{};
  size_t count = 0;
  for (const Block& b : blocks_) {
    if (b.used) used[count++] = &b;
  }
  std::sort(used.begin(), used.begin() + count,
            [](const Block* a, const Block* b) { return a->startKb < b->startKb; });
  uint32_t largest = 0;
  uint32_t gapStart = 0;
  for (size_t i = 0; i < count; ++i) {
    largest = std::max(largest, used[i]->startKb - std::min(gapStart, used[i]->startKb));
    gapStart = std::max(gapStart, used[i]->startKb + used[i]->sizeKb);
  }
  largest = std::max(largest, poolKb_ - std::min(gapStart, poolKb_));
  return Clamp16(largest);
}

int XmsDriver::HandlesInUse() const {
  return static_cast<int>(
      std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.used; }));
}

}  // namespace zorvan::machine
