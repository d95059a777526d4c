#pragma once

#include <array>
#include <cstdint>

#include "machine/address_space.h"

namespace zorvan::machine {

class Machine;

// Error codes the extended-memory driver returns in BL.
inline constexpr uint8_t kXmsNotImplemented = 0x80;
inline constexpr uint8_t kXmsAllMemoryAllocated = 0xA0;
inline constexpr uint8_t kXmsAllHandlesInUse = 0xA1;
inline constexpr uint8_t kXmsInvalidHandle = 0xA2;

// An extended-memory driver as DOS loads it from CONFIG.SYS: found through the multiplex
// interrupt 2Fh (AX=4300h answers AL=80h, AX=4310h gives the entry point in ES:BX) and called far
// at that entry with the function in AH. It keeps the books of the memory above the first
// megabyte: version (00h), free memory (08h), allocate (09h) and free (0Ah). Nothing reads or
// writes the blocks' contents, so none are kept.
class XmsDriver {
 public:
  static constexpr int kHandleCount = 32;  // the handle table of a typical driver
  static constexpr uint16_t kVersion = 0x0300;
  // The entry point, in the option-ROM area where the emulated memory holds nothing else.
  static constexpr FarPointer kEntry{0xC800, 0x0010};

  // Installs the driver when the machine's configuration has one.
  explicit XmsDriver(Machine& machine);

  bool Present() const { return present_; }
  uint16_t TotalFreeKb() const;
  uint16_t LargestFreeKb() const;
  int HandlesInUse() const;

 private:
  struct Block {
    bool used = false;
    uint32_t startKb = 0;  // from the start of extended memory
    uint32_t sizeKb = 0;
  };

  void Multiplex();
  void Call();
  void Allocate(uint16_t kb);
  void Free(uint16_t handle);
  // Start of the first gap of `kb` free KB (first fit); the pool's size when there is none.
  uint32_t FindGap(uint32_t kb) const;

  Machine& machine_;
  bool present_ = false;
  uint32_t poolKb_ = 0;
  std::array<Block, kHandleCount> blocks_{};  // handle h is blocks_[h - 1]
};

}  // namespace zorvan::machine
