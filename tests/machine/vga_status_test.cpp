#include <gtest/gtest.h>

#include "machine/machine.h"

namespace zorvan::machine {
namespace {

TEST(VgaStatus, RetraceComesSeventyTimesASecondForTwoLines) {
  int retraces = 0;
  TimeNs longestNs = 0;
  TimeNs startedAt = -1;
  bool before = false;
  for (TimeNs t = 0; t < kNsPerSecond; t += 500) {
    const bool inRetrace = (VgaStatus::StatusAt(t) & VgaStatus::kVerticalRetrace) != 0;
    if (inRetrace && !before) {
      ++retraces;
      startedAt = t;
    }
    if (inRetrace) longestNs = std::max(longestNs, t - startedAt);
    before = inRetrace;
  }
  EXPECT_EQ(retraces, 70);
  // Two of 449 lines of a 1/70 s frame: about 63.6 us.
  EXPECT_NEAR(static_cast<double>(longestNs), 63'600.0, 1'000.0);
}

TEST(VgaStatus, PortShowsRetraceAndBlankingAtTheClocksTime) {
  Machine machine;
  // Frame 0's retrace starts after 400 of 449 lines.
  const TimeNs retraceStart = kNsPerSecond / 70 * 400 / 449;
  machine.AdvanceTo(retraceStart + 10'000);
  const uint8_t status = machine.In8(VgaStatus::kColourPort);
  EXPECT_EQ(status & 0x09, 0x09);
  machine.AdvanceTo(kNsPerSecond / 70 + 1'000);  // top of frame 1, inside the first line
  EXPECT_EQ(machine.In8(VgaStatus::kColourPort) & 0x09, 0x00);
}

}  // namespace
}  // namespace zorvan::machine
