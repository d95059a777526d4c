#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/device.h"

namespace zorvan::machine {

class Machine;

// The VGA input status register 1 at 3DAh (3BAh for the monochrome modes). It is a pure function
// of the virtual clock: the display runs at exactly 70 frames a second from power-on, each frame
// 449 lines of which 400 show pixels.
//   bit 0  display disabled: set outside the visible part of a line or frame
//   bit 3  vertical retrace: set for the first two lines after the visible frame
class VgaStatus : public IoDevice {
 public:
  static constexpr uint16_t kColourPort = 0x3DA;
  static constexpr uint16_t kMonoPort = 0x3BA;
  static constexpr int64_t kFramesPerSecond = 70;
  static constexpr int64_t kLinesPerFrame = 449;
  static constexpr int64_t kVisibleLines = 400;
  static constexpr int64_t kRetraceLines = 2;
  static constexpr uint8_t kDisplayDisabled = 0x01;
  static constexpr uint8_t kVerticalRetrace = 0x08;

  explicit VgaStatus(Machine& machine);

  uint8_t Read8(uint16_t port) override;
  void Write8(uint16_t port, uint8_t value) override;

  // The register's value at a given time, for tests and renderers.
  static uint8_t StatusAt(TimeNs now);

 private:
  const Machine& machine_;
};

}  // namespace zorvan::machine
