#pragma once

#include <cstdint>

#include "ending.h"
#include "options.h"
#include "source.h"

namespace zorvan::play {

// Where in the song a live module stands, in seconds from the start of its order 0, and where its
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
  // The position now.
  double Seconds(Source& source) const;

 private:
  // Sets the position to the time the song takes to reach the order `fromOrder` scanned from, and
  // the end to its passes from there.
  void MoveTo(Source& source, const player::SongScan& fromOrder);

  const PlayOptions& options_;
  double songSeconds_ = 0;  // the passes from order 0
};

}  // namespace zorvan::play
