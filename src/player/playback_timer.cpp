#include "player/playback_timer.h"

#include <algorithm>

#include "player/engine/engine.h"
#include "player/gus/card_io.h"
#include "player/gus/config.h"
#include "player/gus/tables.h"
#include "player/gus/tempo.h"
#include "player/gus/voice.h"

namespace zorvan::player {

namespace {

constexpr uint16_t kCardTimerRate = 1250;
constexpr uint16_t kPcTimerRate = 1000;
constexpr uint8_t kAutomaticVolumeScale = 255;
constexpr uint8_t kLineInputOff = 0x01;
// Timer 1 counts 80 us steps up to 256: from F6h it fires every 800 us.
constexpr uint8_t kTimer1Count = 0xF6;
constexpr double kTimer1StepSeconds = 80e-6;
constexpr double kPitInputHz = 1193182;
constexpr uint8_t kTimer1InterruptOn = 0x04;
// PC timer channel 0: low then high byte, mode 3, binary; 1193182 / 1193 = 1000.15 Hz.
constexpr uint8_t kPitChannel0Mode3 = 0x36;
constexpr uint16_t kPitDivisor = 0x04A9;
constexpr uint8_t kPcTimerVector = 0x08;
constexpr uint16_t kPitCommandPort = 0x43;
constexpr uint16_t kPitChannel0Port = 0x40;
constexpr uint16_t kMasterMaskPort = 0x21;
constexpr uint16_t kSlaveMaskPort = 0xA1;

constexpr uint8_t VectorOfLine(uint16_t line) {
  return static_cast<uint8_t>(line < 8 ? line + 0x08 : line + 0x68);
}

// Lines the card can raise; anything else leaves playback to the PC timer.
bool CardTimerUsable(const GusConfig& config) {
  return config.port != 0 && config.irq != 0 && config.irq < 16;
}

uint8_t VolumeFactor(const Player& player, uint8_t volumeScale) {
  if (volumeScale != kAutomaticVolumeScale) return static_cast<uint8_t>(volumeScale + 16);
  const unsigned channels = std::clamp<unsigned>(player.song.channelCount, 1, kCardVoices);
  return ChannelCountFactor[channels - 1];
}

// Both controllers' masks as one word (slave in the high byte) with the line's bit set or clear.
void SetLineMask(Player& player, uint16_t line, bool masked) {
  platform::Platform& io = player.platform;
  const uint8_t slave = io.In8(kSlaveMaskPort);
  const uint8_t master = io.In8(kMasterMaskPort);
  uint16_t mask = static_cast<uint16_t>((slave << 8) | master);
  const uint16_t bit = static_cast<uint16_t>(1u << line);
  mask = masked ? static_cast<uint16_t>(mask | bit) : static_cast<uint16_t>(mask & ~bit);
  io.Out8(kMasterMaskPort, static_cast<uint8_t>(mask));
  io.Out8(kSlaveMaskPort, static_cast<uint8_t>(mask >> 8));
}

void InstallHandler(Player& player, uint8_t vector) {
  GusState& gus = player.gus;
  gus.SavedTimerVector = player.platform.GetInterruptVector(vector);
  gus.TimerVector = vector;
  player.platform.SetInterruptVector(vector, [&player] { PlaybackInterrupt(player); });
}

void StartCardTimer(Player& player) {
  const GusConfig& config = player.gus.Config;
  CardOut8(player, card_port::kMixer, 0x48 | kLineInputOff);  // next latch write: IRQ latch
  CardOut8(player, card_port::kLatch, IrqLatchFor(config.irq));
  SetLineMask(player, config.irq, false);
  InstallHandler(player, VectorOfLine(config.irq));
  WriteRegister8(player, card_reg::kTimer1Count, kTimer1Count);
  WriteRegister8(player, card_reg::kTimerControl, kTimer1InterruptOn);
  CardOut8(player, card_port::kTimerIndex, 4);
  CardOut8(player, card_port::kTimerData, 1);  // start timer 1
}

void StartPcTimer(Player& player) {
  CardOut8(player, card_port::kMixer, kLineInputOff);
  player.gus.BiosChainCountdown = kBiosChainInterval;
  InstallHandler(player, kPcTimerVector);  // IRQ 0 stays as the system left it
  platform::Platform& io = player.platform;
  io.Out8(kPitCommandPort, kPitChannel0Mode3);
  io.Out8(kPitChannel0Port, static_cast<uint8_t>(kPitDivisor));
  io.Out8(kPitChannel0Port, static_cast<uint8_t>(kPitDivisor >> 8));
}

}  // namespace

PlaybackClock PlaybackClockFor(const GusConfig& config, uint8_t cardTimer) {
  if (cardTimer != 0 && CardTimerUsable(config)) {
    return {1, kCardTimerRate, (256 - kTimer1Count) * kTimer1StepSeconds};
  }
  return {0, kPcTimerRate, kPitDivisor / kPitInputHz};
}

void StartPlayback(Player& player, uint8_t volumeScale, uint8_t panSeparation, uint8_t cardTimer) {
  GusState& gus = player.gus;
  // A second start would save the player's own handler as the system's and never give the
  // vector back.
  if (gus.HandlerInstalled != 0) StopPlayback(player);
  const PlaybackClock clock = PlaybackClockFor(gus.Config, cardTimer);
  gus.UseCardTimer = clock.useCardTimer;
  gus.InterruptRate = clock.interruptRate;
  BuildScaledVolumeTable(gus, VolumeFactor(player, volumeScale));

  InitEngineVariables(player);  // also the tick increment for the song's tempo
  gus.TickPhase = 0;
  gus.SubTickCount = 0;
  gus.InterruptCount = 0;

  player.platform.DisableInterrupts();
  InitChannels(player, panSeparation);
  gus.SavedMixer = CardIn8(player, card_port::kMixer);
  if (gus.UseCardTimer != 0) {
    StartCardTimer(player);
  } else {
    StartPcTimer(player);
  }
  gus.HandlerInstalled = 1;
  player.platform.EnableInterrupts();
}

void StopPlayback(Player& player) {
  GusState& gus = player.gus;
  player.platform.DisableInterrupts();
  // The interrupt count stays 0 until the first interrupt is serviced, so it cannot tell a stop
  // right after the start from a stop while stopped; the installed flag can.
  if (gus.HandlerInstalled == 0) {
    player.platform.EnableInterrupts();
    return;
  }
  CardOut8(player, card_port::kMixer, static_cast<uint8_t>(gus.SavedMixer | kLineInputOff));
  if (gus.UseCardTimer != 0) {
    SetLineMask(player, gus.Config.irq, true);
    player.platform.SetInterruptVector(gus.TimerVector, gus.SavedTimerVector);
    WriteRegister8(player, card_reg::kTimerControl, 0);  // timer interrupts off
  } else {
    platform::Platform& io = player.platform;
    io.Out8(kPitCommandPort, kPitChannel0Mode3);
    io.Out8(kPitChannel0Port, 0);  // divisor 65536: the system's 18.2 Hz
    io.Out8(kPitChannel0Port, 0);
    player.platform.SetInterruptVector(kPcTimerVector, gus.SavedTimerVector);
  }
  gus.SavedTimerVector = nullptr;
  gus.HandlerInstalled = 0;
  player.platform.EnableInterrupts();

  const int voices = std::min<int>(player.song.channelCount, kCardVoices);
  for (int voice = voices - 1; voice >= 0; --voice) {
    SelectVoice(player, static_cast<uint8_t>(voice));
    StopVoice(player);
  }
  gus.InterruptCount = 0;
}

}  // namespace zorvan::player
