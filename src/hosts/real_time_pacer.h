#pragma once

#include <chrono>

#include "hosts/sdl_audio.h"
#include "machine/clock.h"

namespace zorvan::frontend {

// Holds the virtual clock to real time for the live frontends: to the wall clock, or, while the
// card is heard, to the sound device's clock (the machine runs while less sound waits in the
// device's queue than the device's target, 0.1 s unless dropouts made it longer).
class RealTimePacer {
 public:
  explicit RealTimePacer(machine::TimeNs startNs);

  // From now on the clock follows the device; the card's frames must reach `audio` as the
  // machine runs.
  void FollowAudio(const SdlAudioOutput& audio) { audio_ = &audio; }
  // The wall clock counts from here again (after a pause).
  void Restart(machine::TimeNs now);
  // Sleeps while the machine at `now` runs ahead of real time.
  void Pace(machine::TimeNs now);

 private:
  void PaceOnAudio();

  std::chrono::steady_clock::time_point wallStart_;
  machine::TimeNs virtualStart_;
  const SdlAudioOutput* audio_ = nullptr;
};

}  // namespace zorvan::frontend
