// The song's course found by running its sequencer alone: ticks in virtual time, no card.

#include "player/song_scan.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "player/engine/engine.h"
#include "player/playback_timer.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

// Everything at a row start that decides which rows come next and when: two row starts with the
// same key are followed by the same rows at the same tick lengths. Kept as a 64-bit hash, so even
// hours of rows fit in a few megabytes.
uint64_t CourseKey(const Player& player, std::string& key) {
  const EngineState& engine = player.engine;
  key.clear();
  const auto put = [&key](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) key.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(engine.orderToDecode, 2);
  put(engine.decodedRow, 2);
  put(engine.orderCounter, 2);
  put(engine.row, 2);
  put(engine.tickCountdown, 2);
  put(engine.speed, 2);
  put(engine.tempo, 1);
  put(engine.globalVolume, 2);
  put(engine.jumpPending, 1);
  put(engine.jumpTarget, 2);
  put(engine.breakRow, 2);
  put(engine.breakHold, 1);
  put(engine.patternDelayActive, 1);
  put(engine.patternDelayCount, 1);
  put(engine.patternDelayRow, 2);
  put(engine.globalLoopJump, 1);
  put(engine.globalLoopCount, 1);
  put(engine.globalLoopRow, 2);
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    const Channel& channel = engine.channels[i];
    put(channel.loopJump, 1);
    put(channel.loopCount, 1);
    put(channel.loopRow, 2);
  }
  return std::hash<std::string_view>{}(key);
}

// Interrupts until the tick phase next carries out of 32 bits, and the phase after that carry.
std::pair<uint64_t, uint32_t> InterruptsToNextTick(uint32_t phase, uint32_t increment) {
  const uint64_t room = (uint64_t{1} << 32) - phase;
  const uint64_t interrupts = (room + increment - 1) / increment;
  return {interrupts, static_cast<uint32_t>(phase + interrupts * increment)};
}

SongScan RunScan(Player& player, uint16_t startOrder, const PlaybackClock& clock) {
  GusState& gus = player.gus;
  EngineState& engine = player.engine;
  gus.InterruptRate = clock.interruptRate;
  InitEngineVariables(player);
  InitChannels(player, 0);
  RestartAtOrder(player, static_cast<int16_t>(startOrder));

  SongScan scan;
  const auto limit = static_cast<uint64_t>(kScanLimitSeconds / clock.periodSeconds);
  std::unordered_map<uint64_t, uint64_t> seen;  // course key -> interrupt of its row start
  std::string key;
  uint64_t interrupt = 0;
  uint32_t phase = 0;
  while (interrupt < limit) {
    if (gus.TickIncrement == 0) break;  // no ticks at all: nothing ever plays
    const auto [wait, nextPhase] = InterruptsToNextTick(phase, gus.TickIncrement);
    interrupt += wait;
    phase = nextPhase;
    const bool rowTick = engine.speed != 0 && engine.tickCountdown == 1;
    PlayerTick(player);
    if (engine.speed == 0) {
      scan.end = SongEnd::kStops;
      break;
    }
    if (!rowTick) continue;
    const auto [where, isNew] = seen.try_emplace(CourseKey(player, key), interrupt);
    if (!isNew) {
      scan.end = SongEnd::kLoops;
      scan.loopStartSeconds = static_cast<double>(where->second) * clock.periodSeconds;
      scan.loopOrder = engine.orderToDecode;
      scan.loopRow = engine.decodedRow;
      break;
    }
  }
  scan.passInterrupts = std::min(interrupt, limit);
  scan.passSeconds = static_cast<double>(scan.passInterrupts) * clock.periodSeconds;
  return scan;
}

}  // namespace

SongScan ScanSong(Player& player, uint16_t startOrder, uint8_t cardTimer) {
  // The scan plays on copies of what playback owns, with the card out of reach: with no port the
  // driver touches nothing, so not even a pan write reaches the card.
  const EngineState engine = player.engine;
  const GusState gus = player.gus;
  const auto rowBuffer = player.song.rowBuffer;
  const PlaybackClock clock = PlaybackClockFor(player.gus.config, cardTimer);
  player.gus.config.port = 0;
  const SongScan scan = RunScan(player, startOrder, clock);
  player.engine = engine;
  player.gus = gus;
  player.song.rowBuffer = rowBuffer;
  return scan;
}

}  // namespace zorvan::player
