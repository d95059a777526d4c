// The tick: rows and orders, and the effect ticks between row starts.

#include "player/engine/background_notes.h"
#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/engine/engine.h"
#include "player/engine/row_decoder.h"
#include "player/engine/row_start.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

void EffectTick(Player& player) {
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = player.engine.channels[i];
    ++channel.tickInRow;
    channel.previousVolume = channel.volume;
    channel.arpeggioStep = static_cast<uint16_t>((channel.arpeggioStep + 1) % 3);
    channel.periodDelta = 0;
    RunTickVolumeCommand(player, channel);
    RunTickEffect(player, channel, channel.effect, channel.effectParam);
    UpdateChannelOutput(player, channel);
  }
}

// Loop jumps of the channels (the highest channel wins), then the song-wide one.
bool TakeLoopJumps(Player& player) {
  EngineState& engine = player.engine;
  bool jumped = false;
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = engine.channels[i];
    if (channel.loopJump == 1) {
      engine.rowToDecode = channel.loopRow;
      channel.loopJump = 0;
      jumped = true;
    }
  }
  if (engine.globalLoopJump == 1) {
    engine.rowToDecode = engine.globalLoopRow;
    engine.globalLoopJump = 0;
    jumped = true;
  }
  return jumped;
}

// Covered by PositionJumpAndBreakRules and EveryWayOutOfAPatternAtSpeedOne.
void OrderLogic(Player& player) {
  EngineState& engine = player.engine;
  const Song& song = player.song;
  if (engine.jumpPending == 1) {
    engine.jumpPending = 0;
    engine.orderCounter = engine.jumpTarget;
  } else {
    if (engine.orderCounter >= 1) {
      const uint8_t pattern = song.orders[(engine.orderCounter - 1) % song.orders.size()];
      if (engine.row <= song.patternLastRow[pattern]) return;  // still inside the pattern
    }
    if (engine.orderCounter + 1 > song.songLength) engine.orderCounter = song.restartOrder;
  }
  engine.orderToDecode = engine.orderCounter;
  engine.lastBreakRow = engine.breakRow;
  engine.rowToDecode = engine.breakRow;
  engine.breakRow = 0;
  ++engine.orderCounter;
}

// The row a jump lands on was played by the ticks of the row delay beside it: go on with the next.
void SkipJumpTarget(Player& player) {
  EngineState& engine = player.engine;
  const uint8_t pattern = player.song.orders[engine.orderToDecode % player.song.orders.size()];
  if (engine.rowToDecode < player.song.patternLastRow[pattern]) ++engine.rowToDecode;
}

// Covered by PatternDelayPlaysRowThreeTimesStartingNoNotes and
// LoopJumpsTakeHighestChannelAndTheSongWideLoopWins.
void RowTick(Player& player) {
  EngineState& engine = player.engine;
  engine.tickCountdown = engine.speed;
  // Right after a jump to order 0 there is no order -1; such a row comes from order 0.
  engine.orderToDecode = engine.orderCounter == 0 ? uint16_t{0} : engine.orderCounter - 1;
  engine.rowToDecode = engine.row;
  bool reachOrderLogic = true;
  bool delayedJumpEnds = false;
  if (engine.patternDelayActive == 1) {
    --engine.patternDelayCount;
    if (engine.patternDelayCount == 0) {
      engine.patternDelayActive = 0;
      ++engine.patternDelayRow;
      delayedJumpEnds = engine.jumpPending == 1 || engine.row >= 256;
    }
    engine.rowToDecode = engine.patternDelayRow;
    reachOrderLogic = engine.patternDelayActive == 0;
  } else if (player.rules.loopAndBreakShareTheTargetRow && engine.jumpPending == 1) {
    // The break beside a loop's jump wins; the row it goes to is the last one named.
    for (Channel& channel : engine.channels) channel.loopJump = 0;
  } else if (TakeLoopJumps(player)) {
    reachOrderLogic = false;
  }
  if (reachOrderLogic) OrderLogic(player);
  if (delayedJumpEnds && player.rules.jumpBesideRowDelaySkipsTarget) SkipJumpTarget(player);
  if (engine.breakHold != 0) --engine.breakHold;
  DecodeRow(player);
  engine.rowIsRepeat = engine.patternDelayActive;
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    StartChannelRow(player, engine.channels[i], player.song.rowBuffer[i]);
  }
  ++engine.row;
}

}  // namespace

void AgeChannels(Player& player) {
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = player.engine.channels[i];
    if (++channel.triggerAge >= 96) {
      channel.triggerAge = 0;
      channel.offsetWindow = 0;
    }
  }
}

void PlayerTick(Player& player) {
  EngineState& engine = player.engine;
  if (engine.pendingTempo != 0) {
    engine.tempo = engine.pendingTempo;
    TempoToIncrement(player, engine.tempo);
    engine.pendingTempo = 0;
  }
  // At speed 0 no row comes: every tick is an effect tick and the countdown stands still.
  if (engine.speed != 0 && --engine.tickCountdown == 0) {
    RowTick(player);
  } else {
    EffectTick(player);
  }
  TickBackgroundNotes(player);
}

}  // namespace zorvan::player
