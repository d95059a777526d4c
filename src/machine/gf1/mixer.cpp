#include "machine/gf1/mixer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "machine/gf1/mixer_avx2.h"
#include "machine/gf1/mixer_avx512.h"
#include "machine/gf1/volume.h"

namespace zorvan::machine::gf1 {

namespace {

// The 16-bit little-endian sample at `bytes`, in one load.
inline int32_t LoadSample16(const uint8_t* bytes) {
  uint16_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    value = static_cast<uint16_t>(value << 8 | value >> 8);
  }
  return static_cast<int16_t>(value);
}

// The sample at an address, interpolated with the upper 9 fraction bits towards the one after it
// (the next DRAM byte or word, whatever the loop does), scaled to 16 bits. `address` must lie in
// 0..FFFFFh: the byte after FFFFFh is the copy of byte 0 that follows the DRAM.
// The result is 64 bits wide because it goes straight into the 64-bit multiply-adds.
template <bool kWide>
inline int64_t SampleAt(const uint8_t* dram, uint32_t address, int32_t position) {
  if constexpr (kWide) {
    const int32_t fraction = (position >> 1) & 0x1FF;
    // A word's successor stays in its bank: the offset wraps within it.
    const uint32_t at = WordAddressToByte(address);
    const uint32_t next = (address & 0x1FFFF) != 0x1FFFF ? at + 2 : WordAddressToByte(address + 1);
    const int32_t first = LoadSample16(dram + at);
    const int32_t second = LoadSample16(dram + next);
    return first + (((second - first) * fraction) >> 9);
  } else {
    const int64_t pair = LoadSample16(dram + address);  // this byte and the next
    const int64_t first = static_cast<int8_t>(pair);  // NOLINT(bugprone-signed-char-misuse): a signed sample
    const int64_t second = pair >> 8;
    // (second - first) × 256 × fraction / 512, without the scaling round trip. The address's
    // fraction bits 9-1 are the fraction doubled, so one shift by 2 does the division by 2 and
    // rounds the same way (towards minus infinity).
    return first * 256 + (((second - first) * (position & 0x3FE)) >> 2);
  }
}

template <bool kWide>
inline int64_t SampleAt(const uint8_t* dram, int32_t position) {
  return SampleAt<kWide>(dram, SampleAddress(position), position);
}

// One frame's address step; the boundary handling is the rare case.
inline int32_t StepPosition(Gf1Voice& voice, int32_t position, int32_t step) {
  if (voice.control & kVoiceDown) {
    position -= step;
    if (position <= voice.loopStart) position = VoiceBoundary(voice, position);
  } else {
    position += step;
    if (position >= voice.end) position = VoiceBoundary(voice, position);
  }
  return position;
}

// Frames until the address reaches the boundary it runs towards: the step that gets there is the
// last of a run.
inline int FramesToBoundary(const Gf1Voice& voice, int32_t position, int32_t step, int limit) {
  const int64_t distance =
      (voice.control & kVoiceDown) ? int64_t{position} - voice.loopStart : int64_t{voice.end} - position;
  if (distance <= 0) return 1;
  if (int64_t{step} * limit < distance) return limit;  // the usual case, without a division
  const int64_t frames = (distance + step - 1) / step;
  return frames < limit ? static_cast<int>(frames) : limit;
}

// After a run of a running voice: the boundary it ran to, if it got there.
inline int32_t EndRun(Gf1Voice& voice, int32_t position) {
  const bool reached = (voice.control & kVoiceDown) ? position <= voice.loopStart : position >= voice.end;
  if (reached) position = VoiceBoundary(voice, position);
  return position & kPositionMask;  // the address counter wraps at 1 M samples
}

// The inner loop of a run: fetch, interpolate, two multiply-adds and an address step per frame,
// at the gains `left` and `right`, or with kRamped each frame's pair from `ramp`. Inside a run the
// address stays between the loop start and the end, so it needs no mask. Returns the address
// after the run.
template <bool kWide, bool kRamped = false>
inline int32_t MixRun(const uint8_t* dram, int64_t* mix, int frames, int32_t position, int32_t delta,
                      int64_t left, int64_t right, const int32_t* ramp = nullptr) {
  // Two frames per pass halve the loop's own counting and branching.
#pragma GCC unroll 2
  for (int64_t* const end = mix + 2 * frames; mix != end; mix += 2) {
    const uint32_t address = static_cast<uint32_t>(position) >> kPositionFractionBits;
    const int64_t sample = SampleAt<kWide>(dram, address, position);
    if constexpr (kRamped) {
      left = ramp[0];
      right = ramp[1];
      ramp += 2;
    }
    mix[0] += sample * left;
    mix[1] += sample * right;
    position += delta;
  }
  return position;
}

// A run through a vector loop, eight frames a group, and the frames left over through the plain
// one.
template <bool kWide, MixerPath kPath>
int32_t MixRunVector(const uint8_t* dram, int64_t* mix, int frames, int32_t position, int32_t delta,
                     int64_t left, int64_t right, const int32_t* ramp) {
  int groups = 0;
  if (frames >= 8) {
    position = kPath == MixerPath::kAvx512
                   ? MixGroupsAvx512<kWide>(dram, mix, frames / 8, position, delta, left, right, ramp, groups)
                   : MixGroupsAvx2<kWide>(dram, mix, frames / 8, position, delta, left, right, ramp, groups);
  }
  const int done = 8 * groups;
  if (ramp != nullptr) {
    return MixRun<kWide, true>(dram, mix + 2 * done, frames - done, position, delta, 0, 0, ramp + 2 * done);
  }
  return MixRun<kWide>(dram, mix + 2 * done, frames - done, position, delta, left, right);
}

// The plain loop mixes in runs between events (a boundary, a ramp update), so the inner loop is
// only fetch, interpolate, two multiply-adds and an address step. It is the reference the vector
// loops are held to.
template <bool kWide>
void MixSoundingPlain(Gf1Voice& voice, const uint8_t* dram, int64_t* mix, int frames) {
  int32_t position = voice.position;
  const int32_t step = voice.frequency;
  int64_t left = LeftGain(voice);
  int64_t right = RightGain(voice);
  while (frames > 0) {
    const bool running = voice.Running();
    const bool ramping = voice.Ramping();
    const int limit = ramping && voice.rampCountdown < frames ? voice.rampCountdown : frames;
    const int run = running ? FramesToBoundary(voice, position, step, limit) : limit;
    const int32_t delta = !running ? 0 : ((voice.control & kVoiceDown) ? -step : step);
    position = MixRun<kWide>(dram, mix, run, position, delta, left, right);
    mix += 2 * run;
    frames -= run;
    if (running) position = EndRun(voice, position);
    if (ramping) {
      voice.rampCountdown = static_cast<uint16_t>(voice.rampCountdown - run);
      if (voice.rampCountdown == 0) {
        StepRamp(voice);
        left = LeftGain(voice);
        right = RightGain(voice);
      }
    }
  }
  voice.position = position;
}

// Frames whose gains a ramp's span sets down at once.
constexpr int kRampSpanFrames = 256;
// A ramp this many frames or more from its next step is mixed at fixed gains up to it.
constexpr int kLongRampWaitFrames = 64;

// The gain of one side at `volume`, for that side's pan attenuation: SideGain without its
// branch, for the ramp's loop.
inline int32_t AttenuatedGain(int volume, int attenuation) {
  const int32_t gain = static_cast<int32_t>(kVolumeGains[std::max(volume - attenuation, 0)]);
  return attenuation == kMutedSide ? 0 : gain;
}

// Steps a running ramp through up to `frames` frames, writing each frame's left and right gains
// into `gains`. Returns the frames covered: all of them, or fewer where the ramp stops (its last
// gains then hold). A step that stays between the bounds is StepRamp's usual case, taken here
// on the ramp's state in locals; a step to a bound goes through StepRamp.
int RampGains(Gf1Voice& voice, int frames, int32_t* gains) {
  const int attenuationLeft = kPanAttenuation[15 - voice.pan];
  const int attenuationRight = kPanAttenuation[voice.pan];
  const int increment = voice.rampRate & 0x3F;
  const int period = RampPeriodFrames(voice.rampRate);
  const int lower = voice.rampStart << 4;
  const int upper = voice.rampEnd << 4;
  int volume = voice.volume;
  int countdown = voice.rampCountdown;
  bool down = (voice.rampControl & kRampDown) != 0;
  // One update; false where the ramp stops with it.
  const auto step = [&] {
    const int next = volume + (down ? -increment : increment);
    if (down ? next > lower : next < upper) {
      volume = next;
      countdown = period;
      return true;
    }
    voice.volume = static_cast<uint16_t>(volume);
    StepRamp(voice);
    volume = voice.volume;
    countdown = voice.rampCountdown;
    down = (voice.rampControl & kRampDown) != 0;
    return voice.Ramping();
  };
  int done = 0;
  if (countdown != 0 || step()) {  // a count of 0 updates before the first frame
    int32_t left = AttenuatedGain(volume, attenuationLeft);
    int32_t right = AttenuatedGain(volume, attenuationRight);
    while (done < frames) {
      gains[2 * done] = left;
      gains[2 * done + 1] = right;
      ++done;
      if (--countdown != 0) continue;
      const bool running = step();
      left = AttenuatedGain(volume, attenuationLeft);
      right = AttenuatedGain(volume, attenuationRight);
      if (!running) break;
    }
  }
  voice.volume = static_cast<uint16_t>(volume);
  voice.rampCountdown = static_cast<uint16_t>(countdown);
  return done;
}

// `frames` frames in runs between the address's boundaries, at fixed gains or, where `ramp` is
// not null, each frame's from it. Returns the address after them.
template <bool kWide, MixerPath kPath>
int32_t MixBetweenBoundaries(Gf1Voice& voice, const uint8_t* dram, int64_t* mix, int frames, int32_t position,
                             int64_t left, int64_t right, const int32_t* ramp) {
  const int32_t step = voice.frequency;
  while (frames > 0) {
    const bool running = voice.Running();
    const int run = running ? FramesToBoundary(voice, position, step, frames) : frames;
    const int32_t delta = !running ? 0 : ((voice.control & kVoiceDown) ? -step : step);
    position = MixRunVector<kWide, kPath>(dram, mix, run, position, delta, left, right, ramp);
    mix += 2 * run;
    if (ramp != nullptr) ramp += 2 * run;
    frames -= run;
    if (running) position = EndRun(voice, position);
  }
  return position;
}

// The vector loops take a ramp's gains frame by frame, so a ramp's steps do not end their runs:
// a span of the ramp's gains is set down first, then mixed between the boundaries. A ramp that
// waits long between its steps is mixed at fixed gains up to each step instead, which spares
// the writing of the gains and keeps the loops that take fixed gains only.
template <bool kWide, MixerPath kPath>
void MixSoundingVector(Gf1Voice& voice, const uint8_t* dram, int64_t* mix, int frames) {
  int32_t position = voice.position;
  std::array<int32_t, 2 * kRampSpanFrames> ramp;  // a span's gains, written before they are read
  while (frames > 0 && voice.Ramping()) {
    int span = 0;
    if (voice.rampCountdown >= kLongRampWaitFrames) {
      span = std::min<int>(frames, voice.rampCountdown);
      position = MixBetweenBoundaries<kWide, kPath>(voice, dram, mix, span, position, LeftGain(voice),
                                                    RightGain(voice), nullptr);
      voice.rampCountdown = static_cast<uint16_t>(voice.rampCountdown - span);
      if (voice.rampCountdown == 0) StepRamp(voice);
    } else {
      span = RampGains(voice, std::min(frames, kRampSpanFrames), ramp.data());
      position = MixBetweenBoundaries<kWide, kPath>(voice, dram, mix, span, position, 0, 0, ramp.data());
    }
    mix += 2 * span;
    frames -= span;
  }
  if (frames > 0) {
    position = MixBetweenBoundaries<kWide, kPath>(voice, dram, mix, frames, position, LeftGain(voice),
                                                  RightGain(voice), nullptr);
  }
  voice.position = position;
}

template <bool kWide, MixerPath kPath>
void MixSounding(Gf1Voice& voice, const uint8_t* dram, int64_t* mix, int frames) {
  if constexpr (kPath == MixerPath::kScalar) {
    MixSoundingPlain<kWide>(voice, dram, mix, frames);
  } else {
    MixSoundingVector<kWide, kPath>(voice, dram, mix, frames);
  }
}

// A running voice nobody hears: only its address moves, in one step while no boundary is near.
void AdvanceSilent(Gf1Voice& voice, int frames) {
  const int64_t travel = int64_t{voice.frequency} * frames;
  const bool down = voice.control & kVoiceDown;
  const int64_t target = int64_t{voice.position} + (down ? -travel : travel);
  if (down ? target > voice.loopStart : target < voice.end) {
    voice.position = static_cast<int32_t>(target);
    return;
  }
  const int32_t step = voice.frequency;
  for (int i = 0; i < frames && voice.Running(); ++i) {
    voice.position = StepPosition(voice, voice.position, step) & kPositionMask;
  }
}

}  // namespace

bool AddHeldLevel(const Gf1Voice& voice, const uint8_t* dram, int64_t& left, int64_t& right) {
  if (voice.Running() || voice.Ramping()) return false;
  const int64_t sample = (voice.control & kVoice16Bit) ? SampleAt<true>(dram, voice.position)
                                                       : SampleAt<false>(dram, voice.position);
  left += sample * LeftGain(voice);
  right += sample * RightGain(voice);
  return true;
}

void MixVoice(Gf1Voice& voice, const uint8_t* dram, int64_t* mix, int frames, MixerPath path) {
  const bool ramping = voice.Ramping();
  if (!ramping && LeftGain(voice) == 0 && RightGain(voice) == 0) {
    if (voice.Running()) AdvanceSilent(voice, frames);
    return;
  }
  // A voice that stands still adds one level; the inline test spares moving voices the call.
  if (int64_t left = 0, right = 0; !voice.Running() && !ramping && AddHeldLevel(voice, dram, left, right)) {
    for (int i = 0; i < frames; ++i) {
      mix[2 * i] += left;
      mix[2 * i + 1] += right;
    }
    return;
  }
  const bool wide = voice.control & kVoice16Bit;
  switch (path) {
    case MixerPath::kAvx512:
      return wide ? MixSounding<true, MixerPath::kAvx512>(voice, dram, mix, frames)
                  : MixSounding<false, MixerPath::kAvx512>(voice, dram, mix, frames);
    case MixerPath::kAvx2:
      return wide ? MixSounding<true, MixerPath::kAvx2>(voice, dram, mix, frames)
                  : MixSounding<false, MixerPath::kAvx2>(voice, dram, mix, frames);
    case MixerPath::kScalar:
      return wide ? MixSounding<true, MixerPath::kScalar>(voice, dram, mix, frames)
                  : MixSounding<false, MixerPath::kScalar>(voice, dram, mix, frames);
  }
}

}  // namespace zorvan::machine::gf1
