#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "platform/platform.h"

namespace zorvan::intro {

// The heavy loops of the 320x200 scenes run as fast as the processor draws them; on the
// emulated machine they charge the virtual time they would take on the intro's processor.
// --speed divides these like every other wait of the program.
enum class CpuWork {
  kPlasmaFrame,  // 64,000 pixels of four table look-ups and two products: about 20 ms
  kBlobStep,     // two 64x64 blobs added and the whole screen faded: about 12 ms
  kScreenFill,   // the flash's 64,000 bytes of colour 63: about 4 ms
};

constexpr machine::TimeNs CpuWorkNs(CpuWork work) {
  switch (work) {
    case CpuWork::kPlasmaFrame:
      return 20 * machine::kNsPerMs;
    case CpuWork::kBlobStep:
      return 12 * machine::kNsPerMs;
    case CpuWork::kScreenFill:
      return 4 * machine::kNsPerMs;
  }
  return 0;
}

inline void ChargeCpuWork(platform::Platform& platform, CpuWork work) {
  platform.ChargeNs(platform.PacedNs(CpuWorkNs(work)));
}

// One piece of work charged part by part as it is done, so that the display shows each part
// while the rest is still being computed. `units` measures the whole (rows, pixels); after each
// part the clock moves on to where the share of the units done so far ends, counted from the
// work's start. So the whole takes exactly its modelled time however finely it is cut, and an
// interrupt taken meanwhile runs alongside the work as it does when the whole is charged at once.
class CpuWorkInParts {
 public:
  CpuWorkInParts(platform::Platform& platform, CpuWork work, int64_t units)
      : platform_(platform), startNs_(platform.NowNs()), workNs_(CpuWorkNs(work)), units_(units) {}

  void DoneUpTo(int64_t unitsDone) {
    platform_.ChargeUntilNs(startNs_ + platform_.PacedNs(workNs_ * unitsDone / units_));
  }

 private:
  platform::Platform& platform_;
  machine::TimeNs startNs_;
  machine::TimeNs workNs_;
  int64_t units_;  // > 0
};

}  // namespace zorvan::intro
