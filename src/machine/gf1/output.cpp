#include <algorithm>
#include <bit>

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
constexpr int kBlockFrames = 256;
// About 47 seconds at 44100 Hz (16 MB); older frames are dropped if nobody takes them.
constexpr size_t kMaxBufferedSamples = size_t{1} << 22;

// The mix at full scale 2^24, plus the level of the held voices (rounding term included), at
// 16-bit scale but not yet clipped. 32 voices at most 2^15 × 2^24 each stay below 2^44, so the
// scaled level fits 32 bits.
int32_t ToOutputSample(int64_t level) { return static_cast<int32_t>(level >> gf1::kGainShift); }
void ToOutputSamples(const int64_t* mix, int64_t heldLeft, int64_t heldRight, int32_t* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = ToOutputSample(mix[2 * i] + heldLeft);
    out[2 * i + 1] = ToOutputSample(mix[2 * i + 1] + heldRight);
  }
}

}  // namespace

// Voices that stand still add the same level to every frame. It is summed again only after
// something that may change it: a voice or voice count register write, a DRAM write, a voice
// coming to rest. Covered by StoppedVoiceFollowsWritesToItsByteAndItsVolume and
// VoiceWithoutLoopStopsAtItsEndAndHoldsItsLastSample.
void Gf1Card::SumHeldVoices() {
  constexpr int64_t kRound = int64_t{1} << (gf1::kGainShift - 1);
  held_ = {.valid = true, .left = kRound, .right = kRound, .moving = 0, .flags = 0};
  for (int i = 0; i < activeVoices_; ++i) {
    const gf1::Gf1Voice& voice = voices_[i];
    if (gf1::AddHeldLevel(voice, dram_.data(), held_.left, held_.right)) {
      held_.flags |= voice.control | voice.rampControl;
    } else {
      held_.moving |= uint32_t{1} << i;
    }
  }
}

// Only the voices that move are mixed; the held level, with the rounding term, joins them on
// the way out.
void Gf1Card::MixVoices(int frames, int32_t* out) {
  if (!held_.valid) SumHeldVoices();
  std::fill(mix_.begin(), mix_.begin() + 2 * frames, int64_t{0});
  uint8_t flags = held_.flags;
  for (uint32_t moving = held_.moving; moving != 0; moving &= moving - 1) {
    gf1::Gf1Voice& voice = voices_[std::countr_zero(moving)];
    gf1::MixVoice(voice, dram_.data(), mix_.data(), frames);
    if (!voice.Running() && !voice.Ramping()) held_.valid = false;
    flags |= voice.control | voice.rampControl;
  }
  if ((reset_ & kResetDacOn) && !(mixerControl_ & kMixerLineOutOff)) {
    ToOutputSamples(mix_.data(), held_.left, held_.right, out, frames);
  } else {
    std::fill(out, out + 2 * frames, int32_t{0});
  }
  // Both pending bits are bit 7; a voice that reached its boundary or its ramp bound may interrupt.
  static_assert(gf1::kVoiceIrqPending == 0x80 && gf1::kRampIrqPending == 0x80);
  if (flags & gf1::kVoiceIrqPending) UpdateIrq();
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

void Gf1Card::RenderTo(TimeNs now) {
  // Most port accesses come less than a frame after the last one: nothing to mix, no division.
  if (now < nextFrameNs_) return;
  const int64_t due = (now - epochNs_) * kGf1VoiceClockHz / (int64_t{activeVoices_} * kNsPerSecond);
  int64_t remaining = due - framesSinceEpoch_;
  while (remaining > 0) {
    const int frames = static_cast<int>(std::min<int64_t>(remaining, kBlockFrames));
    MixFrames(frames);
    framesSinceEpoch_ += frames;
    remaining -= frames;
  }
  if (framesSinceEpoch_ >= 2 * kExactFrames) {
    const int64_t whole = framesSinceEpoch_ / kExactFrames - 1;
    framesSinceEpoch_ -= whole * kExactFrames;
    epochNs_ += whole * activeVoices_ * (kNsPerSecond / 200);
  }
  nextFrameNs_ = FrameDueNs(framesSinceEpoch_ + 1);
}

void Gf1Card::MixFrames(int frames) {
  const size_t first = output_.size();
  output_.resize(first + 2 * static_cast<size_t>(frames));
  int32_t* out = output_.data() + first;
  if (!(reset_ & kResetRun)) {  // held in reset: nothing moves, nothing sounds
    std::fill(out, out + 2 * frames, int32_t{0});
  } else {
    MixVoices(frames, out);
  }
  segments_.back().samples += 2 * static_cast<size_t>(frames);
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

}  // namespace zorvan::machine
