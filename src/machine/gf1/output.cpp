#include <algorithm>
#include <bit>
#include <span>

#include "machine/avx2_clones.h"
#include "machine/gf1/gf1_card.h"
#include "machine/gf1/mixer.h"
#include "machine/gf1/volume.h"
#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr uint8_t kMixerLineOutOff = 0x02;
constexpr uint8_t kResetRun = 0x01;
constexpr uint8_t kResetDacOn = 0x02;
// 617400 and 10^9 share the factor 200: every 3087 frames the clock is a whole number of
// nanoseconds (voices × 5 ms), so the epoch can move forward there without rounding.
constexpr int64_t kExactFrames = kGf1VoiceClockHz / 200;
// About 47 seconds at 44100 Hz (16 MB); older frames are dropped if nobody takes them.
constexpr size_t kMaxBufferedSamples = size_t{1} << 22;

// A level at 16-bit scale as it is kept (the whole sum) or as the DAC puts it out (clipped).
inline void Store(int32_t level, int32_t& out) { out = level; }
inline void Store(int32_t level, int16_t& out) {
  out = static_cast<int16_t>(std::clamp(level, -32768, 32767));
}

// The window's frames with the held level of each stretch, and the mix cleared behind.
template <typename Sample>
[[gnu::always_inline]] inline void WindowToSamples(int64_t* mix, std::span<const gf1::HeldStretch> stretches,
                                                   Sample* out) {
  int from = 0;
  for (const gf1::HeldStretch stretch : stretches) {  // a copy: the mix's stores cannot touch it
    for (int i = from; i < stretch.end; ++i) {
      Store(gf1::OutputLevel(mix[2 * i] + stretch.left), out[2 * i]);
      Store(gf1::OutputLevel(mix[2 * i + 1] + stretch.right), out[2 * i + 1]);
      mix[2 * i] = 0;
      mix[2 * i + 1] = 0;
    }
    from = stretch.end;
  }
}

// The same, clipped as the DAC clips. This and WindowToLevels have AVX2 clones, chosen at load
// time where the processor has AVX2.
ZORVAN_AVX2_CLONES void WindowToDacSamples(int64_t* mix, std::span<const gf1::HeldStretch> stretches,
                                           int16_t* out) {
  WindowToSamples(mix, stretches, out);
}

inline void WindowToOutput(int64_t* mix, std::span<const gf1::HeldStretch> stretches, int32_t* out) {
  gf1::WindowToLevels(mix, stretches, out);
}
inline void WindowToOutput(int64_t* mix, std::span<const gf1::HeldStretch> stretches, int16_t* out) {
  WindowToDacSamples(mix, stretches, out);
}

}  // namespace

ZORVAN_AVX2_CLONES void gf1::WindowToLevels(int64_t* mix, std::span<const gf1::HeldStretch> stretches,
                                            int32_t* out) {
  WindowToSamples(mix, stretches, out);
}

// Voices that stand still add the same level to every frame. A voice's part is looked at again
// only after something that may change it: a write to the voice, the voice coming to rest, and
// for every voice a DRAM write, the voice count or the reset. Covered by
// StoppedVoiceFollowsWritesToItsByteAndItsVolume and
// VoiceWithoutLoopStopsAtItsEndAndHoldsItsLastSample. A voice that starts to move takes over
// from the frame where the held level stopped counting it.
void Gf1Card::SumHeldVoices() {
  for (uint32_t stale = held_.stale; stale != 0; stale &= stale - 1) {
    const int i = std::countr_zero(stale);
    const uint32_t bit = uint32_t{1} << i;
    int64_t left = 0, right = 0;
    if (i >= activeVoices_ || gf1::AddHeldLevel(voices_[i], dram_.data(), left, right)) {
      held_.moving &= ~bit;
    } else {
      if (!(held_.moving & bit)) voiceFrames_[i] = heldFrames_;
      held_.moving |= bit;
    }
    held_.left += left - held_.voiceLeft[i];
    held_.right += right - held_.voiceRight[i];
    held_.voiceLeft[i] = left;
    held_.voiceRight[i] = right;
  }
  held_.stale = 0;
}

// The held level, with the rounding term, covers the window's frames up to its end: it is added
// as the window goes out, a stretch of frames at a time.
void Gf1Card::AddHeldLevel() {
  if (held_.stale != 0) SumHeldVoices();
  if (heldFrames_ == windowFrames_) return;
  heldFrames_ = windowFrames_;
  if (!heldStretches_.empty() && heldStretches_.back().left == held_.left &&
      heldStretches_.back().right == held_.right) {
    heldStretches_.back().end = windowFrames_;
  } else {
    heldStretches_.push_back({windowFrames_, held_.left, held_.right});
  }
}

// Before something changes what the held voices add: their level so far goes into the window.
void Gf1Card::HeldLevelChanges(int index) {
  AddHeldLevel();
  held_.stale |= uint32_t{1} << index;
}

// A voice is mixed only when something that may change its sound happens (an access to its
// registers, an interrupt it has armed, a DRAM write, the output being taken): then it catches
// up with the window's end in one run.
void Gf1Card::RenderVoice(int index) {
  if (held_.stale != 0) SumHeldVoices();
  const int from = voiceFrames_[index];
  if (!((held_.moving >> index) & 1) || from == windowFrames_) return;
  voiceFrames_[index] = windowFrames_;
  if (!(reset_ & kResetRun)) return;  // held in reset: nothing moves
  gf1::Gf1Voice& voice = voices_[index];
  gf1::MixVoice(voice, dram_.data(), window_.data() + 2 * from, windowFrames_ - from, mixerPath_);
  UpdateArmed(index);
  if (!voice.Running() && !voice.Ramping()) HeldLevelChanges(index);  // from here on it is held
  // A voice that reached its boundary or its ramp bound may interrupt.
  const uint32_t bit = uint32_t{1} << index;
  if (voice.control & gf1::kVoiceIrqPending) waveIrqVoices_ |= bit;
  if (voice.rampControl & gf1::kRampIrqPending) rampIrqVoices_ |= bit;
  if ((waveIrqVoices_ | rampIrqVoices_) & bit) UpdateIrq();
}

void Gf1Card::RenderMovingVoices() {
  if (held_.stale != 0) SumHeldVoices();
  for (uint32_t moving = held_.moving; moving != 0; moving &= moving - 1) {
    RenderVoice(std::countr_zero(moving));
  }
  if (held_.stale != 0) SumHeldVoices();  // a voice came to rest on the way
}

void Gf1Card::RenderAllVoices() {
  RenderMovingVoices();
  AddHeldLevel();
}

// The window's frames into `out`, at 16-bit scale, the mix cleared behind. Silence (the card held
// in reset, its DAC or its line out off) comes out as zeros.
template <typename Sample>
void Gf1Card::WindowOut(bool sounding, Sample* out) {
  if (sounding) {
    AddHeldLevel();
    WindowToOutput(window_.data(), heldStretches_, out);
  } else {
    std::fill(out, out + 2 * windowFrames_, Sample{0});
    std::fill(window_.begin(), window_.begin() + 2 * windowFrames_, int64_t{0});
  }
}

// Every voice up to the window's end, the window to where it goes, and a fresh window. The held
// level of the window's last stretch joins on the way.
void Gf1Card::FlushWindow(std::vector<int16_t>* clipped) {
  RenderMovingVoices();
  const bool sounding = (reset_ & kResetRun) && (reset_ & kResetDacOn) && !(mixerControl_ & kMixerLineOutOff);
  const size_t samples = 2 * static_cast<size_t>(windowFrames_);
  if (windowConsumer_ != nullptr && windowFrames_ > 0) {
    if (sounding) {
      AddHeldLevel();
    } else {  // silence: a cleared mix and no level, which come out as zeros
      std::fill(window_.begin(), window_.begin() + 2 * windowFrames_, int64_t{0});
      heldStretches_.assign(1, {windowFrames_, 0, 0});
    }
    windowConsumer_->TakeWindow(segments_.back().rateHz, std::span<int64_t>(window_.data(), samples),
                                heldStretches_);
  } else if (clipped != nullptr) {
    clipped->resize(clipped->size() + samples);
    WindowOut(sounding, clipped->data() + clipped->size() - samples);
  } else {
    output_.resize(output_.size() + samples);
    WindowOut(sounding, output_.data() + output_.size() - samples);
    segments_.back().samples += samples;
  }
  windowFrames_ = 0;
  heldFrames_ = 0;
  heldStretches_.clear();
  renderedAllTo_ = 0;
  voiceFrames_.fill(0);
  if (output_.size() > kMaxBufferedSamples) {
    // Drop the oldest half, whole segments first.
    size_t drop = output_.size() / 4 * 2;
    droppedFrames_ += drop / 2;
    output_.erase(output_.begin(), output_.begin() + static_cast<ptrdiff_t>(drop));
    while (drop > 0) {
      OutputSegment& oldest = segments_.front();
      const size_t taken = std::min(drop, oldest.samples);
      oldest.samples -= taken;
      drop -= taken;
      if (oldest.samples == 0 && segments_.size() > 1) segments_.erase(segments_.begin());
    }
  }
}

// Frame k after the epoch is due once (now − epoch) × 617400 ≥ k × voices × 10^9, that is at
// the first whole nanosecond from epoch + k × voices × 10^9 / 617400 on.
TimeNs Gf1Card::FrameDueNs(int64_t frame) const {
  return epochNs_ + (frame * activeVoices_ * kNsPerSecond + kGf1VoiceClockHz - 1) / kGf1VoiceClockHz;
}

void Gf1Card::RestartOutputClock(TimeNs now) {
  epochNs_ = now;
  framesSinceEpoch_ = 0;
  nextFrameNs_ = FrameDueNs(1);
  if (segments_.back().samples == 0) {
    segments_.back().rateHz = OutputRateHz();
  } else {
    segments_.push_back({OutputRateHz(), 0});
  }
}

// The frames due by now join the window; only the voices with an armed interrupt are mixed
// at once, so that it comes at its frame.
void Gf1Card::RenderTo(TimeNs now) {
  // Most port accesses come less than a frame after the last one: nothing to do, no division.
  if (now < nextFrameNs_) return;
  const int64_t due = (now - epochNs_) * kGf1VoiceClockHz / (int64_t{activeVoices_} * kNsPerSecond);
  int64_t remaining = due - framesSinceEpoch_;
  while (remaining > 0) {
    if (windowFrames_ == kWindowFrames) FlushWindow();
    const int frames = static_cast<int>(std::min<int64_t>(remaining, kWindowFrames - windowFrames_));
    windowFrames_ += frames;
    framesSinceEpoch_ += frames;
    remaining -= frames;
  }
  if (framesSinceEpoch_ >= 2 * kExactFrames) {
    const int64_t whole = framesSinceEpoch_ / kExactFrames - 1;
    framesSinceEpoch_ -= whole * kExactFrames;
    epochNs_ += whole * activeVoices_ * (kNsPerSecond / 200);
  }
  nextFrameNs_ = FrameDueNs(framesSinceEpoch_ + 1);
  for (uint32_t armed = armedVoices_ & ActiveVoiceBits(); armed != 0; armed &= armed - 1) {
    RenderVoice(std::countr_zero(armed));
  }
}

}  // namespace zorvan::machine
