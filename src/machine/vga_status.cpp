#include "machine/vga_status.h"

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

// Positions inside a frame are counted in units of 1/(70 * 449 * 800) s, the dot clock's
// period, so that frames never drift against the virtual clock: a line is 800 dots of which 640
// show pixels.
constexpr int64_t kDotsPerLine = 800;
constexpr int64_t kVisibleDots = 640;
constexpr int64_t kDotsPerFrame = VgaStatus::kLinesPerFrame * kDotsPerLine;
constexpr int64_t kDotsPerSecond = VgaStatus::kFramesPerSecond * kDotsPerFrame;

int64_t DotOfFrame(TimeNs now) {
  // now * dots/s overflows 64 bits after ~365 years of virtual time; split seconds off first.
  const int64_t seconds = now / kNsPerSecond;
  const int64_t rest = now % kNsPerSecond;
  const int64_t dotsFromRest = rest * kDotsPerSecond / kNsPerSecond;
  return (seconds * kDotsPerSecond + dotsFromRest) % kDotsPerFrame;
}

}  // namespace

VgaStatus::VgaStatus(Machine& machine) : machine_(machine) {
  machine.Bus().Attach(*this, kMonoPort, kMonoPort);
  machine.Bus().Attach(*this, kColourPort, kColourPort);
}

uint8_t VgaStatus::StatusAt(TimeNs now) {
  const int64_t dot = DotOfFrame(now);
  const int64_t line = dot / kDotsPerLine;
  const int64_t column = dot % kDotsPerLine;
  uint8_t status = 0;
  if (line >= kVisibleLines || column >= kVisibleDots) status |= kDisplayDisabled;
  if (line >= kVisibleLines && line < kVisibleLines + kRetraceLines) status |= kVerticalRetrace;
  return status;
}

uint8_t VgaStatus::Read8(uint16_t port) {
  (void)port;
  return StatusAt(machine_.Now());
}

void VgaStatus::Write8(uint16_t port, uint8_t value) {
  // 3DAh written is the feature control register; nothing here listens to it.
  (void)port;
  (void)value;
}

}  // namespace zorvan::machine
