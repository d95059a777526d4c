#pragma once

// Songs with more sample data than the card holds, fitted as players of the card fitted them:
// 16-bit samples keep only their high bytes, then the longest samples lose every other point
// (the voice steps at half the rate, so the pitch stays) until everything has a place. Only the
// stand-alone player plans a fit; without one a load places every sample as it stands.

#include <cstdint>
#include <span>

#include "player/loader/records.h"

namespace zorvan::player {

struct Player;

// The most a sample's rate is halved: past 1/16 of it the sound is not worth keeping.
inline constexpr uint8_t kMaxRateHalvings = 4;

// Notes sample `slot` of instrument `instrument` for the fit, applies the planned fit to its
// record (lengths and loop start in the units placed) and gives it its place on the card:
// AllocateInBank for XM and IT, AllocateSequential for the others.
void PlaceSample(Player& player, unsigned instrument, unsigned slot, SampleRecord& sample);

// Halves the rate of 8-bit sample points `halvings` times in place, each point the mean of the
// 2^halvings it stands for (points taken as signed, or as unsigned with `unsignedData`); returns
// the points kept. A last group that is not whole is dropped.
uint32_t HalveRate(std::span<uint8_t> points, uint8_t halvings, bool unsignedData);

// After a load that left samples without a place: plans the reductions that give every sample
// one (as far as kMaxRateHalvings allows) in the player's notes. False when every sample had a
// place already, so a plain load stands.
bool PlanCardFit(Player& player);

}  // namespace zorvan::player
