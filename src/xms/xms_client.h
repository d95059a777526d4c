#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace zorvan::xms {

inline constexpr uint16_t XmsBlockKb = 64;
inline constexpr uint16_t kMaxXmsBlocks = 10;

// What the client knows of the extended-memory driver and the blocks it holds.
struct XmsState {
  platform::FarPointer XmsDriverEntry{};
  uint16_t XmsVersion = 0;  // BCD: high byte major, low byte minor (0300h = 3.00)
  uint16_t XmsTotalFreeKb = 0;
  uint16_t XmsLargestFreeKb = 0;
  uint16_t XmsLastHandle = 0;                            // from the last allocation that succeeded
  std::array<uint16_t, kMaxXmsBlocks + 1> XmsHandles{};  // 1..10; entry 0 unused
};

// Finds the driver and prints its version and free memory; ends the program without one.
void XmsInit(platform::Platform& p, XmsState& xms);
// Driver function 09h for `kb` KB: true on success, with the handle in XmsLastHandle.
bool XmsAllocate(platform::Platform& p, XmsState& xms, uint16_t kb);
// Driver function 0Ah: true when the driver freed the block.
bool XmsFree(platform::Platform& p, XmsState& xms, uint16_t handle);
// XmsInit, then `count` (at most 10) blocks of XmsBlockKb; ends the program when one fails.
void XmsSetup(platform::Platform& p, XmsState& xms, uint16_t count);
// Frees the first `count` blocks in order, ignoring what the driver answers.
void XmsRelease(platform::Platform& p, XmsState& xms, uint16_t count);

}  // namespace zorvan::xms
