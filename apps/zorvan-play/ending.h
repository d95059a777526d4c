#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "options.h"
#include "player/song_scan.h"
#include "sound/audio_sink.h"

namespace zorvan::play {

// Without --fade the end still ramps down over this long, so a cut never clicks.
inline constexpr double kEndRampSeconds = 0.01;

// How long a module plays: its passes from the scan, capped by --seconds; nothing when it plays
// until stopped (--loops 0 without --seconds).
std::optional<double> PlaySeconds(const PlayOptions& options, const player::SongScan& scan);

// Adds `step` to `sum` up to `count` times, as one addition after another rounds it, while the
// sum is below `limit`; returns how many were added. The same as the loop, in a few steps.
size_t AddWhileBelow(double& sum, double step, size_t count, double limit);

// Hands the card's frames on with the end of playback faded: full level until `fadeSeconds`
// before `endSeconds`, then a straight line down to silence at the end, and nothing after it.
// Times count the frames passed through, at their own rate, from the first one.
class FadeOut final : public frontend::AudioSink {
 public:
  FadeOut(std::optional<double> endSeconds, double fadeSeconds, std::span<frontend::AudioSink* const> next)
      : endSeconds_(endSeconds), fadeSeconds_(fadeSeconds), next_(next.begin(), next.end()) {}

  void Write(std::span<const int16_t> frames, double rateHz) override;
  double Seconds() const { return seconds_; }
  // The time of the next frame and the end (live play after a jump in the song).
  void MoveTo(double seconds, std::optional<double> endSeconds) {
    seconds_ = seconds;
    endSeconds_ = endSeconds;
  }

 private:
  std::optional<double> endSeconds_;
  double fadeSeconds_;
  std::vector<frontend::AudioSink*> next_;
  double seconds_ = 0;
  std::vector<int16_t> faded_;
};

}  // namespace zorvan::play
