#include <algorithm>

#include "player/gus/card_io.h"
#include "player/gus/config.h"
#include "player/gus/tables.h"
#include "player/gus/voice.h"

namespace zorvan::player {

namespace {

constexpr int kResetDelayReads = 60;
constexpr uint8_t kFewestActiveVoices = 14;
// Starting volume of every active voice above the table's silence entry, in 16-bit arithmetic.
constexpr uint16_t kStartVolumeOffset = 20000;

// Reads that clear whatever DMA, sampling and voice interrupt the card still holds.
void ClearCardInterrupts(Player& player) {
  ReadRegister8(player, card_reg::kDmaControl);
  ReadRegister8(player, card_reg::kSamplingControl);
  ReadRegister8(player, card_reg::kIrqSource);
}

// Routes the card's DMA channel and interrupt line. The register-control port decides what the
// latch port reaches during the first two writes; mixer bit 6 then picks the IRQ latch.
void ProgramLatches(Player& player) {
  const GusConfig& config = player.gus.Config;
  CardOut8(player, card_port::kRegisterControl, 5);
  CardOut8(player, card_port::kMixer, 3);
  CardOut8(player, card_port::kLatch, 0);
  CardOut8(player, card_port::kRegisterControl, 0);
  CardOut8(player, card_port::kMixer, 3);
  CardOut8(player, card_port::kLatch, DmaLatchFor(config.dma));
  CardOut8(player, card_port::kMixer, 0x43);
  CardOut8(player, card_port::kLatch, IrqLatchFor(config.irq));
  CardOut8(player, card_port::kVoiceSelect, 0);
  CardOut8(player, card_port::kMixer, 9);  // latches on, line output on, line input off
  CardOut8(player, card_port::kVoiceSelect, 0);
}

}  // namespace

void ResetCard(Player& player) {
  GusState& gus = player.gus;
  const uint16_t channels = std::min<uint16_t>(CardVoicesOf(player.song), kCardVoices);
  gus.ActiveVoices = static_cast<uint8_t>(std::max<uint16_t>(channels, kFewestActiveVoices));
  gus.FrequencyConstant = FrequencyConstantTable[channels];

  WriteRegister8(player, card_reg::kReset, 0);
  DelayReads(player, kResetDelayReads);
  WriteRegister8(player, card_reg::kReset, 1);
  DelayReads(player, kResetDelayReads);
  WriteRegister8(player, card_reg::kDmaControl, 0);
  WriteRegister8(player, card_reg::kTimerControl, 0);
  WriteRegister8(player, card_reg::kSamplingControl, 0);
  WriteRegister8(player, card_reg::kActiveVoices, static_cast<uint8_t>((gus.ActiveVoices - 1) | 0xC0));

  CardIn8(player, card_port::kIrqStatus);
  ClearCardInterrupts(player);

  // Every voice the card has, not only the active ones.
  for (int voice = kCardVoices - 1; voice >= 0; --voice) {
    SelectVoice(player, static_cast<uint8_t>(voice));
    StopVoice(player);
  }

  ProgramLatches(player);
  ClearCardInterrupts(player);
  WriteRegister8(player, card_reg::kReset, 7);  // running, DAC on, card interrupts on

  const uint16_t startVolume = static_cast<uint16_t>(gus.ScaledVolumeTable[0] + kStartVolumeOffset);
  for (int voice = 0; voice < gus.ActiveVoices; ++voice) {
    SelectVoice(player, static_cast<uint8_t>(voice));
    WriteRegister8(player, card_reg::kRampRate, 0x1F);
    WriteRegister16(player, card_reg::kCurrentVolume, startVolume);
  }

  gus.DmaPrimed = 0;
}

}  // namespace zorvan::player
