#include "hosts/real_time_pacer.h"

#include <algorithm>
#include <thread>

namespace zorvan::frontend {

namespace {

// Further behind than this, the clock stops trying to catch up with the wall clock.
constexpr machine::TimeNs kMaxLagNs = machine::kNsPerSecond / 4;
// The longest wait for the device in one step, so a stalled device slows the show instead of
// freezing it.
constexpr double kLongestAudioWaitSeconds = 0.05;

}  // namespace

RealTimePacer::RealTimePacer(machine::TimeNs startNs)
    : wallStart_(std::chrono::steady_clock::now()), virtualStart_(startNs) {}

void RealTimePacer::Restart(machine::TimeNs now) {
  wallStart_ = std::chrono::steady_clock::now();
  virtualStart_ = now;
}

void RealTimePacer::PaceOnAudio() {
  // Sound queued for the device while the clock follows it: enough to ride out a slow frame (the
  // device's own target, which grows after a dropout), little enough that the picture and the
  // sound stay together.
  const double excess = audio_->QueuedSeconds() - audio_->QueueTargetSeconds();
  if (excess <= 0) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(excess, kLongestAudioWaitSeconds)));
}

void RealTimePacer::Pace(machine::TimeNs now) {
  if (audio_ != nullptr && audio_->IsOpen()) return PaceOnAudio();
  const auto wallNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallStart_)
          .count();
  const machine::TimeNs aheadNs = (now - virtualStart_) - wallNs;
  if (aheadNs > 0) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(aheadNs));
  } else if (aheadNs < -kMaxLagNs) {
    // The host fell behind (a slow scene): carry on from here rather than rushing.
    Restart(now);
  }
}

}  // namespace zorvan::frontend
