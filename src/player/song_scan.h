#pragma once

#include <cstdint>

namespace zorvan::player {

struct Player;

// How one pass of a song ends.
enum class SongEnd : uint8_t {
  kLoops,  // it comes back to a position it has played, in the same state: it repeats from there
  kStops,  // speed 0: rows stop advancing for good
  kLimit,  // neither happened within kScanLimitSeconds
};

inline constexpr double kScanLimitSeconds = 2 * 3600;

// One pass of a song from a start order, as the playback interrupt would play it. Times count
// from the start of playback; a tick is due on a whole interrupt, so times are whole interrupts.
struct SongScan {
  SongEnd end = SongEnd::kLimit;
  uint64_t passInterrupts = 0;  // interrupts until the row that begins the repeat (or the stop)
  double passSeconds = 0;       // the same, in seconds
  double loopStartSeconds = 0;  // when the repeated position was first played (kLoops)
  uint16_t loopOrder = 0;       // order of the repeated position (kLoops)
  uint16_t loopRow = 0;         // its row

  // Every pass after the first plays from the loop start to the pass end again.
  double RepeatSeconds() const { return passSeconds - loopStartSeconds; }
  // The length of `passes` passes (1 or more); a song that stops has one.
  double SecondsFor(unsigned passes) const {
    if (end != SongEnd::kLoops || passes <= 1) return passSeconds;
    return passSeconds + (passes - 1) * RepeatSeconds();
  }
};

// Runs the song's sequencer on its own, tick after tick in virtual time, from row 0 of
// `startOrder` until it reaches a row start whose whole course-deciding state (order, row, tick
// countdown, pattern loops and delay, pending breaks, speed, tempo, global volume) it has been in
// before, or speed 0. The song must be loaded and not playing; `cardTimer` is the choice
// StartPlayback will get. The card is not touched and the player's engine and timing state are
// given back unchanged, so a render after the scan is the same as one without it.
SongScan ScanSong(Player& player, uint16_t startOrder, uint8_t cardTimer);

}  // namespace zorvan::player
