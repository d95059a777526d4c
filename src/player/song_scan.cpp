// The song's course found by running its sequencer alone: ticks in virtual time, no card.

#include "player/song_scan.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "player/engine/engine.h"
#include "player/gus/config.h"
#include "player/playback.h"
#include "player/playback_timer.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

using Places = std::unordered_set<uint64_t>;

void Put(std::string& key, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) key.push_back(static_cast<char>(value >> (8 * i)));
}

// Where a row start stands in the song: the order and row it plays and, while a pattern loop or
// a pattern delay runs, how far that has got, so that the rows it plays again are new places and
// only a loop that comes round with the same counter meets itself. Speed, tempo, global volume
// and a loop's start row once its counter is back at 0 are left out: a song that comes back to a
// row has come back, whatever it changed on the way. Kept as a 64-bit hash, so even hours of rows
// fit in a few megabytes.
uint64_t PlaceOf(const Player& player, std::string& key) {
  const EngineState& engine = player.engine;
  key.clear();
  Put(key, engine.orderToDecode, 2);
  Put(key, engine.decodedRow, 2);
  // Each part after the row opens with a byte of its own: a channel's number, or 40h / 41h.
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    const Channel& channel = engine.channels[i];
    if (channel.loopCount == 0 && channel.loopJump == 0) continue;
    Put(key, i, 1);
    Put(key, channel.loopCount, 1);
    Put(key, channel.loopJump, 1);
    Put(key, channel.loopRow, 2);
  }
  if (engine.globalLoopCount != 0 || engine.globalLoopJump != 0) {
    Put(key, 0x40, 1);
    Put(key, engine.globalLoopCount, 1);
    Put(key, engine.globalLoopJump, 1);
    Put(key, engine.globalLoopRow, 2);
  }
  if (engine.patternDelayActive != 0) {
    Put(key, 0x41, 1);
    Put(key, engine.patternDelayCount, 1);
  }
  return std::hash<std::string_view>{}(key);
}

// Everything at a row start that decides which rows come next and when, the tick phase included:
// two row starts in the same course are followed by the same rows at the same interrupts.
void CourseOf(const Player& player, uint32_t phase, std::string& key) {
  const EngineState& e = player.engine;
  key.clear();
  const uint32_t values[] = {e.orderToDecode,
                             e.decodedRow,
                             e.orderCounter,
                             e.row,
                             e.tickCountdown,
                             e.speed,
                             e.tempo,
                             e.globalVolume,
                             e.jumpPending,
                             e.jumpTarget,
                             e.breakRow,
                             e.breakHold,
                             e.patternDelayActive,
                             e.patternDelayCount,
                             e.patternDelayRow,
                             e.globalLoopJump,
                             e.globalLoopCount,
                             e.globalLoopRow,
                             player.gus.TickIncrement,
                             phase};
  for (const uint32_t value : values) Put(key, value, 4);
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    const Channel& channel = e.channels[i];
    Put(key, channel.loopJump, 1);
    Put(key, channel.loopCount, 1);
    Put(key, channel.loopRow, 2);
  }
}

// Interrupts until the tick phase next carries out of 32 bits, and the phase after that carry.
std::pair<uint64_t, uint32_t> InterruptsToNextTick(uint32_t phase, uint32_t increment) {
  const uint64_t room = (uint64_t{1} << 32) - phase;
  const uint64_t interrupts = (room + increment - 1) / increment;
  return {interrupts, static_cast<uint32_t>(phase + interrupts * increment)};
}

// The playback interrupt as the scan counts it.
struct ScanClock {
  uint64_t interrupt = 0;  // since playback started
  uint32_t phase = 0;      // the tick phase
};

enum class Step : uint8_t { kRowStart, kStopped, kLimit };

// The engine as StartPlayback and PlayFromOrder leave it, without the card.
void StartAt(Player& player, uint16_t order, const PlaybackClock& timing) {
  player.gus.InterruptRate = timing.interruptRate;
  InitEngineVariables(player);
  InitChannels(player, 0);
  RestartAtOrder(player, static_cast<int16_t>(order));
}

// Ticks until the next row start has run, speed 0 stops the rows, or `limit` is reached.
Step NextRowStart(Player& player, ScanClock& clock, uint64_t limit) {
  const GusState& gus = player.gus;
  const EngineState& engine = player.engine;
  while (clock.interrupt < limit) {
    if (gus.TickIncrement == 0) return Step::kLimit;  // no ticks at all: nothing ever plays
    const auto [wait, nextPhase] = InterruptsToNextTick(clock.phase, gus.TickIncrement);
    clock.interrupt += wait;
    clock.phase = nextPhase;
    const bool rowTick = engine.speed != 0 && engine.tickCountdown == 1;
    PlayerTick(player);
    if (engine.speed == 0) return Step::kStopped;
    if (rowTick) return Step::kRowStart;
  }
  return Step::kLimit;
}

// The places the song plays from order 0 before it first reaches row 0 of `order`: all of its
// first pass when it never does.
Places PlacesBefore(Player& player, uint16_t order, const PlaybackClock& timing, uint64_t limit) {
  StartAt(player, 0, timing);
  ScanClock clock;
  Places places;
  std::string key;
  while (NextRowStart(player, clock, limit) == Step::kRowStart) {
    if (player.engine.orderToDecode == order && player.engine.decodedRow == 0) break;
    if (!places.insert(PlaceOf(player, key)).second) break;
  }
  return places;
}

// From the row start the scan stands at, row starts until one plays a place of this pass or of
// `before`: that one begins the next pass.
SongEnd WalkPass(Player& player, ScanClock& clock, uint64_t limit, const Places& before) {
  std::string key;
  Places played{PlaceOf(player, key)};
  for (;;) {
    const Step step = NextRowStart(player, clock, limit);
    if (step == Step::kStopped) return SongEnd::kStops;
    if (step == Step::kLimit) return SongEnd::kLimit;
    const uint64_t place = PlaceOf(player, key);
    if (before.contains(place) || !played.insert(place).second) return SongEnd::kLoops;
  }
}

SongScan RunScan(Player& player, uint16_t startOrder, const PlaybackClock& timing, unsigned passes) {
  const auto limitInterrupts = static_cast<uint64_t>(kScanLimitSeconds / timing.periodSeconds);
  const Places before =
      startOrder == 0 ? Places{} : PlacesBefore(player, startOrder, timing, limitInterrupts);
  StartAt(player, startOrder, timing);
  ScanClock clock;
  SongScan scan;
  const auto passEnds = [&](SongEnd end, uint64_t at) {
    if (scan.passEndSeconds.empty()) {
      scan.end = end;
      scan.passInterrupts = at;
      scan.passSeconds = static_cast<double>(at) * timing.periodSeconds;
      scan.loopOrder = player.engine.orderToDecode;
      scan.loopRow = player.engine.decodedRow;
    }
    scan.passEndSeconds.push_back(static_cast<double>(at) * timing.periodSeconds);
  };
  // The first pass counts from the start of playback, the ticks before the first row included.
  const Step first = NextRowStart(player, clock, limitInterrupts);
  if (first != Step::kRowStart) {
    passEnds(first == Step::kStopped ? SongEnd::kStops : SongEnd::kLimit,
             std::min(clock.interrupt, limitInterrupts));
    return scan;
  }
  const Places none;
  std::string course, lastCourse;
  uint64_t passStart = 0;
  while (scan.passEndSeconds.size() < std::max(passes, 1u)) {
    const uint64_t limit = passStart + limitInterrupts;
    const SongEnd end = WalkPass(player, clock, limit, scan.passEndSeconds.empty() ? before : none);
    passEnds(end, std::min(clock.interrupt, limit));
    if (end != SongEnd::kLoops) break;
    // A pass that starts in the course the one before started in is that pass again, and so
    // is every one after it.
    CourseOf(player, clock.phase, course);
    if (course == lastCourse) {
      const uint64_t length = clock.interrupt - passStart;
      for (uint64_t at = clock.interrupt + length; scan.passEndSeconds.size() < passes; at += length) {
        passEnds(end, at);
      }
    }
    std::swap(course, lastCourse);
    passStart = clock.interrupt;
  }
  return scan;
}

}  // namespace

SongScan ScanSong(Player& player, uint16_t startOrder, uint8_t cardTimer, unsigned passes) {
  // The scan plays on copies of what playback owns, with the card out of reach: with no port the
  // driver touches nothing, so not even a pan write reaches the card.
  const EngineState engine = player.engine;
  const GusState gus = player.gus;
  const auto rowBuffer = player.song.rowBuffer;
  const PlaybackClock timing = PlaybackClockFor(player.gus.Config, cardTimer);
  player.gus.Config.port = 0;
  SongScan scan = RunScan(player, startOrder, timing, passes);
  player.engine = engine;
  player.gus = gus;
  player.song.rowBuffer = rowBuffer;
  return scan;
}

namespace {

// The most background notes that play at once from order 0 before interrupt `limit` (the row
// start that ends the pass is the next pass's).
unsigned PeakBackgroundNotes(Player& player, const PlaybackClock& timing, uint64_t limit) {
  StartAt(player, 0, timing);
  ScanClock clock;
  unsigned peak = 0;
  while (player.gus.TickIncrement != 0) {
    const auto [wait, nextPhase] = InterruptsToNextTick(clock.phase, player.gus.TickIncrement);
    if (clock.interrupt + wait >= limit) break;
    clock.interrupt += wait;
    clock.phase = nextPhase;
    PlayerTick(player);
    peak = std::max(peak, static_cast<unsigned>(std::popcount(player.engine.backgroundInUse)));
    if (player.engine.speed == 0) break;
  }
  return peak;
}

}  // namespace

void FitVoicesToSong(Player& player, uint8_t cardTimer) {
  Song& song = player.song;
  if (song.voiceCount <= song.channelCount) return;
  const uint64_t pass = ScanSong(player, 0, cardTimer).passInterrupts;
  const EngineState engine = player.engine;
  const GusState gus = player.gus;
  const auto rowBuffer = song.rowBuffer;
  const PlaybackClock timing = PlaybackClockFor(player.gus.Config, cardTimer);
  player.gus.Config.port = 0;
  const unsigned peak = PeakBackgroundNotes(player, timing, pass);
  player.engine = engine;
  player.gus = gus;
  song.rowBuffer = rowBuffer;
  const auto voices = static_cast<uint8_t>(std::min<unsigned>(song.channelCount + peak, song.voiceCount));
  if (voices == song.voiceCount) return;
  song.voiceCount = voices;
  ResetCard(player);
}

std::vector<uint16_t> FindSubsongs(Player& player, uint8_t cardTimer) {
  const EngineState engine = player.engine;
  const GusState gus = player.gus;
  const auto rowBuffer = player.song.rowBuffer;
  const PlaybackClock timing = PlaybackClockFor(player.gus.Config, cardTimer);
  player.gus.Config.port = 0;
  // All the walks together run at most as long as one scan may, so a hostile song cannot make
  // hundreds of them.
  auto budget = static_cast<uint64_t>(kScanLimitSeconds / timing.periodSeconds);
  const uint16_t length = player.song.songLength;
  std::vector<bool> played(length, false);
  std::vector<uint16_t> starts;
  std::string key;
  for (uint16_t start = 0; start < length && budget > 0; ++start) {
    if (played[start]) continue;
    starts.push_back(start);
    StartAt(player, start, timing);
    ScanClock clock;
    Places places;
    while (NextRowStart(player, clock, budget) == Step::kRowStart &&
           places.insert(PlaceOf(player, key)).second) {
      if (player.engine.orderToDecode < length) played[player.engine.orderToDecode] = true;
    }
    played[start] = true;
    budget -= std::min(budget, clock.interrupt);
  }
  player.engine = engine;
  player.gus = gus;
  player.song.rowBuffer = rowBuffer;
  return starts;
}

double RunSongTo(Player& player, uint16_t startOrder, double seconds, uint8_t cardTimer) {
  PlayFromOrder(player, 0);  // stops the voices
  const GusState gus = player.gus;
  const PlaybackClock timing = PlaybackClockFor(player.gus.Config, cardTimer);
  player.gus.Config.port = 0;
  StartAt(player, startOrder, timing);
  const auto target = static_cast<uint64_t>(std::max(0.0, seconds) / timing.periodSeconds);
  const auto limit = static_cast<uint64_t>(kScanLimitSeconds / timing.periodSeconds);
  ScanClock clock;
  while (clock.interrupt < target && NextRowStart(player, clock, limit) == Step::kRowStart) {
  }
  // The card's side as it was, with the tempo and the tick phase the run reached.
  const uint32_t tickIncrement = player.gus.TickIncrement;
  player.gus = gus;
  player.gus.TickIncrement = tickIncrement;
  player.gus.TickPhase = clock.phase;
  return static_cast<double>(clock.interrupt) * timing.periodSeconds;
}

}  // namespace zorvan::player
