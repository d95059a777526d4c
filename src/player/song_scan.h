#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvan::player {

struct Player;

// How one pass of a song ends.
enum class SongEnd : uint8_t {
  kLoops,  // it comes back to a row it has played in this pass: the song repeats from there
  kStops,  // speed 0: rows stop advancing for good
  kLimit,  // neither happened within kScanLimitSeconds
};

inline constexpr double kScanLimitSeconds = 2 * 3600;

// Passes of a song from a start order, as the playback interrupt would play them. Times count
// from the start of playback; a tick is due on a whole interrupt, so times are whole interrupts.
struct SongScan {
  SongEnd end = SongEnd::kLimit;  // how the first pass ends
  uint64_t passInterrupts = 0;    // interrupts until the row start that ends the first pass
  double passSeconds = 0;         // the same, in seconds
  uint16_t loopOrder = 0;         // the order that row start plays (kLoops)
  uint16_t loopRow = 0;           // its row
  // When each pass scanned ends (the first is passSeconds): every pass goes on from the row start
  // where the one before ended, with the speed, tempo and loops the song has by then.
  std::vector<double> passEndSeconds;

  // The length of `passes` passes (1 or more), as far as they were scanned: a song that stops or
  // a scan asked for fewer gives the last end it found.
  double SecondsFor(unsigned passes) const {
    if (passes == 0 || passEndSeconds.empty()) return passSeconds;
    return passEndSeconds[std::min<size_t>(passes, passEndSeconds.size()) - 1];
  }
};

// Runs the song's sequencer on its own, tick after tick in virtual time, from row 0 of
// `startOrder`, for `passes` passes (at least one). A pass ends at the first row start that plays
// an (order, row) already played in the pass, however the song got there: a jump, a break, the
// end of the order list. Rows a pattern loop or a pattern delay repeats count as new while the
// loop's counter or the delay differs, so such repeats are inside the pass and a loop that never
// ends closes it where it comes round with the same counter. A pass from an order past 0 also ends
// at a row the song from order 0 plays before it first reaches that order, so it never runs past
// the song's own end. Speed 0 ends the scan.
//
// The song must be loaded and not playing; `cardTimer` is the choice StartPlayback will get. The
// card is not touched and the player's engine and timing state are given back unchanged, so a
// render after the scan is the same as one without it.
SongScan ScanSong(Player& player, uint16_t startOrder, uint8_t cardTimer, unsigned passes = 1);

// Where the song may play notes on in the background (its card voices beyond its channels), the
// voices its first pass from order 0 uses at most: the pool shrinks to them (the channels' own at
// least), and the card is set to them, so its output rate is as high as the song allows. Under
// the rules playback will use; the engine is given back as ScanSong gives it back.
void FitVoicesToSong(Player& player, uint8_t cardTimer);

// The orders the song's subsongs start at, 0 first: each further one is the first order that no
// subsong before it plays, as the sequencer walks each from its row 0 until it comes back to a row
// it has played. Left as ScanSong leaves the song.
std::vector<uint16_t> FindSubsongs(Player& player, uint8_t cardTimer);

// Moves playing song to where playback from `startOrder` stands `seconds` in: the sequencer runs on
// its own, as the scan runs it, to the first row start at or after that time, and playback goes on
// from there with the engine (rows, speed, tempo, effect memories) as it is then. Notes started on
// the way are not sounded; the card's voices are stopped first. Returns the time of the row start
// reached. Called between playback interrupts (with the machine not running).
double RunSongTo(Player& player, uint16_t startOrder, double seconds, uint8_t cardTimer);

}  // namespace zorvan::player
