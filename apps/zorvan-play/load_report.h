#pragma once

#include <string>
#include <vector>

#include "player/player.h"

namespace zorvan::play {

// A sample as a tracker shows it: its instrument counted from 1, and for XM the sample within
// the instrument after a dot ("3.2"); for IT the file's sample number.
std::string SampleLabel(const player::Song& song, unsigned instrument, unsigned slot);

// How a sample sits on the card after the fit ("8-bit", "1/2 rate", "8-bit, 1/4 rate"), or empty
// when it is as the file has it.
std::string SampleReduction(const player::SampleNote& note);

// The samples a cut file lacks data of; those reduced to fit the card, with their reductions;
// those left without a place on it.
std::vector<std::string> CutSamples(const player::Player& player);
std::vector<std::string> ReducedSamples(const player::Player& player);
std::vector<std::string> LeftOutSamples(const player::Player& player);

// One line each for stderr, or empty when there is nothing to say: what a cut file lacks, and
// how the song was fitted to the card (or what of it the card could not hold).
std::string CutWarning(const player::Player& player);
std::string FitWarning(const player::Player& player);

// "a, b, c", or "none".
std::string JoinedOrNone(const std::vector<std::string>& items);

}  // namespace zorvan::play
