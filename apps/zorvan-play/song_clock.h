#pragma once

#include <cstdint>

#include "ending.h"
#include "options.h"
#include "source.h"

namespace zorvan::play {

// Where in the song a live module stands, in seconds from the start of its order 0 (a subsong's:
// its first order), and where its
// play ends. A jump to another order moves both: the position becomes the time the song takes to
// reach that order, the end the end of the passes from there (capped by --seconds from the jump).
// Both come from scans of the song: the song's passes from order 0 less the passes from the order
// give the time to reach it.
class SongClock {
 public:
  // For `source` as it starts, at the options' start order.
  SongClock(const PlayOptions& options, Source& source);

  // Plays `order` from its row 0 (nothing happens past the song's end) and moves the clock, the
  // source's end and the fade's with it.
  void Seek(Source& source, FadeOut& fade, uint16_t order);
  // Goes to `seconds` into the song (from order 0; past the end: the end) and moves the clock
  // and the ends with it.
  void SeekSeconds(Source& source, FadeOut& fade, double seconds);
  // On: the song plays its passes on and on, the end taken away; off: it ends where the pass
  // playing now ends.
  void SetLooping(Source& source, FadeOut& fade, bool looping);
  // The position now.
  double Seconds(Source& source) const;

 private:
  // Sets the position to the time the song takes to reach the order `fromOrder` scanned from, and
  // the end to its passes from there.
  void MoveTo(Source& source, FadeOut* fade, const player::SongScan& fromOrder);
  // Sets the position to `seconds` and the end to `end`, capped by --seconds from here.
  void Place(Source& source, FadeOut* fade, double seconds, std::optional<double> end);

  const PlayOptions& options_;
  double songSeconds_ = 0;  // the passes from order 0
};

}  // namespace zorvan::play
