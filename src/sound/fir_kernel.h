#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace zorvan::frontend {

// A polyphase filter for an exact upward ratio, laid out to make a block of consecutive outputs
// of a channel at once. Output j sits at input time j × down / up. The outputs from
// j = kBlockFrames × b on form block b; it reads `inputs` consecutive inputs, and each input adds
// itself times one coefficient per output (zero outside that output's span) to every output of
// the block. Blocks repeat their layout every `patterns` blocks.
inline constexpr int kBlockFrames = 32;
inline constexpr int kVectorFrames = 8;  // outputs in one AVX2 vector
inline constexpr int kBlockVectors = kBlockFrames / kVectorFrames;
inline constexpr int kWideVectorFrames = 16;  // outputs in one AVX-512 vector

// Storage that starts on a cache line: a block's coefficients for one input then fill two whole
// lines, and no vector load of them straddles two.
template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
  void deallocate(T* pointer, size_t) { ::operator delete(pointer, kAlignment); }
  bool operator==(const CacheLineAllocator&) const = default;
};

struct FirBank {
  int64_t up = 1;  // output frames per `down` input frames
  int64_t down = 1;
  int64_t firstOffset = 0;  // a block's first input, from the base input of its first output
  int inputs = 0;           // inputs a block reads
  int patterns = 0;         // block layouts before they repeat
  std::vector<float, CacheLineAllocator<float>> coefficients;  // per pattern, per input, kBlockFrames outputs
  // Per pattern, per vector of outputs: the first input any of them reads and one past the last,
  // from the block's first input. Vector by vector both grow.
  std::vector<std::array<int32_t, 2>> vectorInputs;
};

// The first input that block `block` reads.
int64_t BlockFirstInput(const FirBank& bank, int64_t block);

// Filters `blocks` blocks from `firstBlock` on into outLeft and outRight (kBlockFrames × blocks
// each). left[i] and right[i] hold input `origin + i`, everything the blocks read. Each output
// sums its products input by input, a separate multiply and add each. The AVX2 and AVX-512 forms
// leave out some of the zero coefficients the plain form multiplies: adding 0 × input changes a
// sum at most from −0 to +0, so all forms give the same 16-bit samples.
void FilterBlocksPlain(const FirBank& bank, const float* left, const float* right, int64_t origin,
                       int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight);
void FilterBlocksAvx2(const FirBank& bank, const float* left, const float* right, int64_t origin,
                      int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight);
void FilterBlocksAvx512(const FirBank& bank, const float* left, const float* right, int64_t origin,
                        int64_t firstBlock, int64_t blocks, float* outLeft, float* outRight);

// Interleaves `frames` frames as 16-bit samples: each times 32768, rounded to nearest (halves to
// even), clipped; returns how many clipped. All forms give the same bytes.
uint32_t ToInt16Plain(const float* left, const float* right, size_t frames, int16_t* out);
uint32_t ToInt16Avx2(const float* left, const float* right, size_t frames, int16_t* out);
uint32_t ToInt16Avx512(const float* left, const float* right, size_t frames, int16_t* out);

// Whether this processor runs the AVX2 or the AVX-512 forms.
bool FirAvx2Available();
bool FirAvx512Available();

}  // namespace zorvan::frontend
