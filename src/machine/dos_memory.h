#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvan::machine {

class Machine;
class AddressSpace;

// DOS error codes of the memory functions.
inline constexpr uint16_t kDosErrorArenaTrashed = 7;
inline constexpr uint16_t kDosErrorInsufficientMemory = 8;
inline constexpr uint16_t kDosErrorInvalidBlock = 9;

// Where the program sits in conventional memory when it starts. The system area, the program's
// environment block and the program's own block (prefix, image, stack and heap) lie below the
// free area, which runs from below paragraph 9000h up to A000h.
struct ProgramLayout {
  static constexpr uint16_t kArenaSegment = 0x0800;         // first memory control block
  static constexpr uint16_t kEnvironmentParagraphs = 0x40;  // 1 KB of environment strings
  static constexpr uint16_t kPrefixParagraphs = 0x10;       // the 256-byte program prefix
  static constexpr uint32_t kStackBytes = 41'700;
  static constexpr uint32_t kHeapBytes = 54'000;
  static constexpr uint16_t kTopSegment = 0xA000;  // end of conventional memory

  uint16_t environmentSegment = 0;  // first paragraph of the environment strings
  uint16_t prefixSegment = 0;       // the program's PSP, also the owner of its blocks
  uint16_t imageSegment = 0;        // code and data, right after the prefix
  uint16_t stackSegment = 0;
  uint16_t heapSegment = 0;
  uint16_t firstFreeSegment = 0;  // first paragraph of the free area (after its control block)
};

// One result of a memory call: the segment on success, the DOS error code and the largest block
// available (paragraphs) on failure.
struct DosMemoryResult {
  bool ok = false;
  uint16_t segment = 0;
  uint16_t error = 0;
  uint16_t largest = 0;
};

// DOS conventional memory: a chain of blocks, each preceded by its one-paragraph control block
// ('M', or 'Z' for the last; owner word; size word), from kArenaSegment up to A000h. Allocation
// is first fit; freed neighbours merge. The control blocks are also written into the address
// space, where a program could see them.
class DosMemory {
 public:
  explicit DosMemory(Machine& machine);

  // Sets up the chain for a program whose code and data take `imageBytes` after its prefix:
  // environment block, program block (prefix, image, stack, heap), then one free block.
  ProgramLayout LoadProgram(uint32_t imageBytes);
  const ProgramLayout& Program() const { return program_; }

  DosMemoryResult Allocate(uint16_t paragraphs, uint16_t owner);  // 48h
  DosMemoryResult Resize(uint16_t segment, uint16_t paragraphs);  // 4Ah
  DosMemoryResult Free(uint16_t segment);                         // 49h
  uint16_t LargestFree() const;

  struct Block {
    uint16_t segment;     // first paragraph of the block's data
    uint16_t paragraphs;  // size, not counting the control block
    uint16_t owner;       // 0 = free
  };
  const std::vector<Block>& Blocks() const { return blocks_; }

 private:
  int FindBlock(uint16_t segment) const;
  void Split(size_t index, uint16_t paragraphs);
  void MergeFreeNeighbours(size_t index);
  void WriteControlBlocks();

  AddressSpace& memory_;
  ProgramLayout program_;
  std::vector<Block> blocks_;  // in address order, covering the whole arena
};

}  // namespace zorvan::machine
