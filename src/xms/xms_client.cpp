#include "xms/xms_client.h"

#include <algorithm>

namespace zorvan::xms {

namespace {

constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint16_t kInstallationCheck = 0x4300;
constexpr uint16_t kGetEntryPoint = 0x4310;
constexpr uint8_t kDriverInstalled = 0x80;

constexpr uint8_t kGetVersion = 0x00;
constexpr uint8_t kQueryFree = 0x08;
constexpr uint8_t kAllocate = 0x09;
constexpr uint8_t kFree = 0x0A;

machine::Registers CallDriver(platform::Platform& p, const XmsState& xms, uint8_t function, uint16_t dx = 0) {
  machine::Registers in;
  in.ax = static_cast<uint16_t>(function << 8);
  in.dx = dx;
  return p.FarCall(xms.XmsDriverEntry, in);
}

// The version's BCD digits: the thousands only when not zero, then "d.dd".
void WriteVersion(platform::Platform& p, uint16_t version) {
  if ((version >> 12) != 0) p.WriteNumber(version >> 12);
  p.WriteNumber((version >> 8) & 0xF);
  p.WriteText(".");
  p.WriteNumber((version >> 4) & 0xF);
  p.WriteNumber(version & 0xF);
}

}  // namespace

void XmsInit(platform::Platform& p, XmsState& xms) {
  machine::Registers check;
  check.ax = kInstallationCheck;
  const bool present = p.Interrupt(kMultiplexInterrupt, check).Al() == kDriverInstalled;
  if (!present) {
    p.WriteLine("[ no xms driver found!");
    p.EndProgram(0);
  }
  machine::Registers entry;
  entry.ax = kGetEntryPoint;
  entry = p.Interrupt(kMultiplexInterrupt, entry);
  xms.XmsDriverEntry = {entry.es, entry.bx};
  xms.XmsVersion = CallDriver(p, xms, kGetVersion).ax;
  const machine::Registers free = CallDriver(p, xms, kQueryFree);
  xms.XmsLargestFreeKb = free.ax;
  xms.XmsTotalFreeKb = free.dx;

  p.WriteText("[ initializing xms... version ");
  WriteVersion(p, xms.XmsVersion);
  p.WriteLine();
  p.WriteText("[ total free xms : ");
  p.WriteNumber(xms.XmsTotalFreeKb);
  p.WriteLine(" kb");
  p.WriteText("[ largest free xms block : ");
  p.WriteNumber(xms.XmsLargestFreeKb);
  p.WriteLine(" kb ");
}

bool XmsAllocate(platform::Platform& p, XmsState& xms, uint16_t kb) {
  const machine::Registers out = CallDriver(p, xms, kAllocate, kb);
  if (out.ax != 1) return false;
  xms.XmsLastHandle = out.dx;
  return true;
}

bool XmsFree(platform::Platform& p, XmsState& xms, uint16_t handle) {
  return CallDriver(p, xms, kFree, handle).ax == 1;
}

void XmsSetup(platform::Platform& p, XmsState& xms, uint16_t count) {
  XmsInit(p, xms);
  for (uint16_t i = 1; i <= std::min(count, kMaxXmsBlocks); ++i) {
    if (!XmsAllocate(p, xms, XmsBlockKb)) {
      p.WriteLine("[ XMS memory allocation error");
      p.EndProgram(0);
    }
    xms.XmsHandles[i] = xms.XmsLastHandle;
  }
}

void XmsRelease(platform::Platform& p, XmsState& xms, uint16_t count) {
  for (uint16_t i = 1; i <= std::min(count, kMaxXmsBlocks); ++i) XmsFree(p, xms, xms.XmsHandles[i]);
}

}  // namespace zorvan::xms
