#pragma once

// What the parts of the IT loader share: the song header's tables and the samples as read, before
// they become the model's instruments.

#include <array>
#include <cstdint>
#include <vector>

#include "player/loader/records.h"
#include "player/loader/song.h"

namespace zorvan::player {

struct Player;

// Song header flags.
inline constexpr uint16_t kItStereo = 0x01;
inline constexpr uint16_t kItInstrumentMode = 0x04;
inline constexpr uint16_t kItLinearSlides = 0x08;
inline constexpr uint16_t kItOldEffects = 0x10;
inline constexpr uint16_t kItCompatibleGxx = 0x20;
// A file names at most this many samples (an instrument's note table holds a byte).
inline constexpr unsigned kItMaxSamples = 255;
// Channels an IT row may name.
inline constexpr unsigned kItChannels = 64;

struct ItTables {
  uint16_t flags = 0;
  uint16_t formatVersion = 0;   // 0x200 and later: instruments of the new layout
  std::vector<uint8_t> orders;  // as stored, with the 254/255 markers
  std::vector<uint32_t> instrumentOffsets, sampleOffsets, patternOffsets;
  // Order index as stored -> index among the kept orders (a jump to a skipped one goes on to the
  // next kept one).
  std::array<uint8_t, kMaxOrders> orderRemap{};
  // File channel -> song channel, FFh when the channel is off or beyond the model's channels.
  std::array<uint8_t, kItChannels> channelMap{};
  bool backgroundWanted = false;  // some cell sets a note's new-note action to one that goes on
};

// How a sample's data lie in the file.
struct ItSampleData {
  uint32_t offset = 0;
  uint32_t frames = 0;  // frames that play (the loop's end when it loops)
  uint8_t flags = 0;
  uint8_t convert = 0;
};

// A sample as its header describes it and as the card got it: `record` is the model's sample
// record with its card place.
struct ItSample {
  SampleRecord record;
  ItSampleData data;
  uint8_t globalVolume = 64;  // 0..64
  bool panSet = false;        // the sample's default pan is used
  uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
  SustainLoop sustain;  // none where endFrame is 0
  // The instrument slot that first plays it: its load notes are there, and its data went to the
  // card from there. Other slots playing it share its place and its fit.
  bool placed = false;
  uint8_t homeInstrument = 0, homeSlot = 0;
};

// Reads every sample header.
void ReadItSampleHeaders(Player& player, const ItTables& tables, std::vector<ItSample>& samples);
// Gives sample `index` to slot `slot` of instrument `instrument`: the first slot to ask places it
// on the card (fitted as the load's notes plan) and uploads its data; a cut in the data is noted
// for that slot, the missing part silent. False when the load must end.
bool PlaceItSample(Player& player, std::vector<ItSample>& samples, unsigned index, unsigned instrument,
                   unsigned slot);
// Builds the instrument store: one instrument a sample, or the file's instruments with the
// samples their note tables name. False when the load must end.
bool LoadItInstruments(Player& player, const ItTables& tables, std::vector<ItSample>& samples);
// Each instrument's new-note action, and the card voices the song then plays on: its channels'
// and, when some note may go on in the background, as many again up to the card's 32.
void ReadItNewNoteActions(Player& player, const ItTables& tables);
// Bit c set for every file channel c that some entry of a pattern the orders name uses.
uint64_t ScanItChannels(Player& player, const ItTables& tables);
// Unpacks the stored patterns into packed rows; false when the load must end.
bool LoadItPatterns(Player& player, ItTables& tables);

}  // namespace zorvan::player
