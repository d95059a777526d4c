#include "player/engine/engine.h"
#include "player/gus/card_io.h"
#include "player/gus/tempo.h"
#include "player/playback_timer.h"

namespace zorvan::player {

namespace {

constexpr uint8_t kTimer1Pending = 0x04;  // IRQ status bit
constexpr uint8_t kTimer1InterruptOn = 0x04;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint16_t kMasterCommandPort = 0x20;
constexpr uint16_t kSlaveCommandPort = 0xA0;

void EndInterrupt(Player& player) {
  player.platform.Out8(kSlaveCommandPort, kEndOfInterrupt);
  player.platform.Out8(kMasterCommandPort, kEndOfInterrupt);
}

// Ages the channels and advances the tick phase; a carry out of it is a tick. The two card passes
// follow the tick on later interrupts, so a tick's work is spread over three interrupts.
void CountInterrupt(Player& player) {
  GusState& gus = player.gus;
  ++gus.InterruptCount;
  AgeChannels(player);
  ++gus.SubTickCount;
  const uint32_t before = gus.TickPhase;
  gus.TickPhase += gus.TickIncrement;
  if (gus.TickPhase < before) {
    gus.SubTickCount = 0;
    PlayerTick(player);
  } else if (gus.SubTickCount == kRampDownInterrupt) {
    RampDownPass(player);
  } else if (gus.SubTickCount == kVoiceUpdateInterrupt) {
    VoiceUpdatePass(player);
  }
}

void CardTimerInterrupt(Player& player) {
  if ((CardIn8(player, card_port::kIrqStatus) & kTimer1Pending) != 0) {
    // Acknowledge timer 1: its interrupt enable off and on again.
    SelectRegister(player, card_reg::kTimerControl);
    CardOut8(player, card_port::kDataHigh, 0);
    CardOut8(player, card_port::kDataHigh, kTimer1InterruptOn);
    CountInterrupt(player);
  }
  ReadRegister8(player, card_reg::kIrqSource);  // clears a pending voice interrupt
  EndInterrupt(player);
}

void PcTimerInterrupt(Player& player) {
  GusState& gus = player.gus;
  CountInterrupt(player);
  if (--gus.BiosChainCountdown == 0) {
    gus.BiosChainCountdown = kBiosChainInterval;
    // The system's own handler keeps the time of day and acknowledges the interrupt itself.
    if (gus.SavedTimerVector) {
      gus.SavedTimerVector();
      return;
    }
  }
  EndInterrupt(player);
}

}  // namespace

// Runs with interrupts disabled from entry to exit; they come back on with the return from the
// interrupt, so the handler never nests.
void PlaybackInterrupt(Player& player) {
  player.platform.DisableInterrupts();
  if (player.gus.UseCardTimer != 0) {
    CardTimerInterrupt(player);
  } else {
    PcTimerInterrupt(player);
  }
}

}  // namespace zorvan::player
