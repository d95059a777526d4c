#pragma once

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
    case CpuWork::kPlasmaFrame: return 20 * machine::kNsPerMs;
    case CpuWork::kBlobStep: return 12 * machine::kNsPerMs;
    case CpuWork::kScreenFill: return 4 * machine::kNsPerMs;
  }
  return 0;
}

inline void ChargeCpuWork(platform::Platform& platform, CpuWork work) {
  platform.ChargeNs(platform.PacedNs(CpuWorkNs(work)));
}

}  // namespace zorvan::intro
