#include "machine/dos_memory.h"

#include <algorithm>

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr uint16_t ParagraphsFor(uint32_t bytes) { return static_cast<uint16_t>((bytes + 15) / 16); }

// The default program: the intro's code, data, stored screen and stored module.
constexpr uint32_t kDefaultImageBytes = 0x18000;

}  // namespace

DosMemory::DosMemory(Machine& machine) : memory_(machine.Memory()) { LoadProgram(kDefaultImageBytes); }

ProgramLayout DosMemory::LoadProgram(uint32_t imageBytes) {
  using L = ProgramLayout;
  const uint32_t imageParagraphs = ParagraphsFor(imageBytes);
  const uint32_t programParagraphs =
      L::kPrefixParagraphs + imageParagraphs + ParagraphsFor(L::kStackBytes) + ParagraphsFor(L::kHeapBytes);
  ProgramLayout layout;
  layout.environmentSegment = L::kArenaSegment + 1;
  layout.prefixSegment = static_cast<uint16_t>(layout.environmentSegment + L::kEnvironmentParagraphs + 1);
  layout.imageSegment = static_cast<uint16_t>(layout.prefixSegment + L::kPrefixParagraphs);
  layout.stackSegment = static_cast<uint16_t>(layout.imageSegment + imageParagraphs);
  layout.heapSegment = static_cast<uint16_t>(layout.stackSegment + ParagraphsFor(L::kStackBytes));
  layout.firstFreeSegment = static_cast<uint16_t>(layout.prefixSegment + programParagraphs + 1);
  program_ = layout;

  blocks_.clear();
  blocks_.push_back({layout.environmentSegment, L::kEnvironmentParagraphs, layout.prefixSegment});
  blocks_.push_back({layout.prefixSegment, static_cast<uint16_t>(programParagraphs), layout.prefixSegment});
  blocks_.push_back(
      {layout.firstFreeSegment, static_cast<uint16_t>(L::kTopSegment - layout.firstFreeSegment), 0});
  WriteControlBlocks();
  return layout;
}

int DosMemory::FindBlock(uint16_t segment) const {
  for (size_t i = 0; i < blocks_.size(); ++i)
    if (blocks_[i].segment == segment) return static_cast<int>(i);
  return -1;
}

uint16_t DosMemory::LargestFree() const {
  uint16_t largest = 0;
  for (const Block& block : blocks_)
    if (block.owner == 0) largest = std::max(largest, block.paragraphs);
  return largest;
}

// Cuts block `index` to `paragraphs`; the rest (less one control block) becomes a free block.
void DosMemory::Split(size_t index, uint16_t paragraphs) {
  Block& block = blocks_[index];
  if (block.paragraphs <= paragraphs) return;
  const uint16_t rest = static_cast<uint16_t>(block.paragraphs - paragraphs);
  block.paragraphs = paragraphs;
  if (rest == 0) return;
  // A single left-over paragraph is just the new control block of an empty free block.
  const Block tail{static_cast<uint16_t>(block.segment + paragraphs + 1), static_cast<uint16_t>(rest - 1), 0};
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1, tail);
  MergeFreeNeighbours(index + 1);
}

void DosMemory::MergeFreeNeighbours(size_t index) {
  // Merge with the following free block, then let the previous free block swallow this one.
  if (blocks_[index].owner != 0) return;
  if (index + 1 < blocks_.size() && blocks_[index + 1].owner == 0) {
    blocks_[index].paragraphs =
        static_cast<uint16_t>(blocks_[index].paragraphs + blocks_[index + 1].paragraphs + 1);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  }
  if (index > 0 && blocks_[index - 1].owner == 0) {
    blocks_[index - 1].paragraphs =
        static_cast<uint16_t>(blocks_[index - 1].paragraphs + blocks_[index].paragraphs + 1);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

DosMemoryResult DosMemory::Allocate(uint16_t paragraphs, uint16_t owner) {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].owner != 0 || blocks_[i].paragraphs < paragraphs) continue;
    blocks_[i].owner = owner == 0 ? program_.prefixSegment : owner;
    Split(i, paragraphs);
    WriteControlBlocks();
    return {true, blocks_[i].segment, 0, 0};
  }
  return {false, 0, kDosErrorInsufficientMemory, LargestFree()};
}

DosMemoryResult DosMemory::Resize(uint16_t segment, uint16_t paragraphs) {
  const int found = FindBlock(segment);
  if (found < 0 || blocks_[static_cast<size_t>(found)].owner == 0)
    return {false, 0, kDosErrorInvalidBlock, 0};
  const auto index = static_cast<size_t>(found);
  Block& block = blocks_[index];
  if (paragraphs <= block.paragraphs) {
    Split(index, paragraphs);
    WriteControlBlocks();
    return {true, segment, 0, 0};
  }
  uint32_t available = block.paragraphs;
  if (index + 1 < blocks_.size() && blocks_[index + 1].owner == 0)
    available += blocks_[index + 1].paragraphs + 1u;
  if (available < paragraphs)
    return {false, 0, kDosErrorInsufficientMemory, static_cast<uint16_t>(available)};
  // Take the whole free neighbour, then give back what is not wanted.
  block.paragraphs = static_cast<uint16_t>(available);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  Split(index, paragraphs);
  WriteControlBlocks();
  return {true, segment, 0, 0};
}

DosMemoryResult DosMemory::Free(uint16_t segment) {
  const int found = FindBlock(segment);
  if (found < 0 || blocks_[static_cast<size_t>(found)].owner == 0)
    return {false, 0, kDosErrorInvalidBlock, 0};
  blocks_[static_cast<size_t>(found)].owner = 0;
  MergeFreeNeighbours(static_cast<size_t>(found));
  WriteControlBlocks();
  return {true, segment, 0, 0};
}

void DosMemory::WriteControlBlocks() {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const uint32_t at = (uint32_t{blocks_[i].segment} - 1) << 4;
    memory_.Write8(at, i + 1 == blocks_.size() ? 'Z' : 'M');
    memory_.Write16(at + 1, blocks_[i].owner);
    memory_.Write16(at + 3, blocks_[i].paragraphs);
  }
}

}  // namespace zorvan::machine
