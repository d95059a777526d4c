#pragma once

#include <array>
#include <cstdint>

#include "player/player.h"

namespace zorvan::player {

// Base ports selectable in ULTRASND, by the port field's second character minus "1".
inline constexpr std::array<uint16_t, 6> GusPortTable = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
// What the card's IRQ latch wants for each interrupt line 0..15 (0 = not routed).
inline constexpr std::array<uint8_t, 16> IrqLatchCode = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
// What the card's DMA latch wants for each channel 0..7 (0 = not routed).
inline constexpr std::array<uint8_t, 8> DmaLatchCode = {0, 1, 0, 2, 0, 3, 4, 5};

// Latch codes for any configured value; lines and channels the card cannot route give 0.
inline uint8_t IrqLatchFor(uint16_t irq) { return irq < IrqLatchCode.size() ? IrqLatchCode[irq] : 0; }
inline uint8_t DmaLatchFor(uint16_t dma) { return dma < DmaLatchCode.size() ? DmaLatchCode[dma] : 0; }

// Looks ULTRASND up in the program's environment block and leaves its value (at most 12
// characters) in UltrasndValue, or an empty value when it is not there.
void ReadUltrasnd(Player& player);
// The same walk over the environment block at the given segment.
void ReadUltrasndFrom(Player& player, uint16_t environmentSegment);

// The three fields the driver uses, parsed from UltrasndValue. A field that is missing or not a
// digit gives 0.
uint16_t UltrasndPortField(const GusState& gus);
uint8_t UltrasndDmaField(const GusState& gus);
uint8_t UltrasndIrqField(const GusState& gus);

// Each reads the environment afresh.
uint16_t GusPortFromEnv(Player& player);
uint8_t GusDmaFromEnv(Player& player);
uint8_t GusIrqFromEnv(Player& player);

void SetGusPort(Player& player, uint16_t port);
void SetGusDma(Player& player, uint8_t dma);
void SetGusIrq(Player& player, uint8_t irq);

// Master reset and initialisation for the song being loaded (its channelCount decides the
// number of active voices and the frequency constant).
void ResetCard(Player& player);

}  // namespace zorvan::player
