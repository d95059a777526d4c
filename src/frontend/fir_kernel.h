#pragma once

#include <cstdint>
#include <vector>

namespace zorvan::frontend {

// A polyphase filter for an exact upward ratio, laid out to make eight consecutive outputs of a
// channel at once. Output j sits at input time j × down / up; its base input is
// floor(j × down / up). Eight outputs from j = 8G on form group G: each of them reads a run of
// consecutive inputs, and lane k's run starts k inputs after lane 0's, so one load of eight
// consecutive inputs serves all eight lanes at a tap. The lanes' own coefficients are shifted
// within the taps to fit (zeros around them). Groups repeat their layout every `patterns`.
struct FirBank {
  int64_t up = 1;    // output frames per `down` input frames
  int64_t down = 1;
  int taps = 0;      // per group, a multiple of 4
  int patterns = 0;  // group layouts before they repeat
  std::vector<int32_t> firstInput;  // per pattern: lane 0's first input, from the group's base
  std::vector<float> coefficients;  // per pattern, per tap, 8 lanes
};

// The input at which group `group` reads its first tap, and one past the last it reads.
int64_t GroupFirstInput(const FirBank& bank, int64_t group);
int64_t GroupEndInput(const FirBank& bank, int64_t group);

// Filters `groups` groups from `firstGroup` on into outLeft and outRight (8 × groups each).
// left[i] and right[i] hold input `origin + i`, everything the groups read. Each lane keeps four
// partial sums, tap u going to sum u mod 4 as a separate multiply and add, and adds them as
// (s0 + s1) + (s2 + s3): both forms give the same floats bit for bit.
void FilterGroupsPlain(const FirBank& bank, const float* left, const float* right, int64_t origin,
                       int64_t firstGroup, int64_t groups, float* outLeft, float* outRight);
void FilterGroupsAvx2(const FirBank& bank, const float* left, const float* right, int64_t origin,
                      int64_t firstGroup, int64_t groups, float* outLeft, float* outRight);

// Whether this processor runs FilterGroupsAvx2.
bool FirAvx2Available();

}  // namespace zorvan::frontend
