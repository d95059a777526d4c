#include <algorithm>
#include <cstdio>
#include <string>

#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/loader/row_packer.h"
#include "player/loader/xm_cells.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// XM song header, offsets from the module's start, little-endian.
constexpr size_t kXmTitle = 17;
constexpr size_t kXmVersion = 58;
constexpr size_t kXmHeaderSize = 60;
constexpr size_t kXmSongLength = 64;
constexpr size_t kXmRestart = 66;
constexpr size_t kXmChannels = 68;
constexpr size_t kXmPatterns = 70;
constexpr size_t kXmInstruments = 72;
constexpr size_t kXmFlags = 74;
constexpr size_t kXmSpeed = 76;
constexpr size_t kXmTempo = 78;
constexpr size_t kXmOrders = 80;
constexpr uint16_t kXmFirstVersion = 0x0104;
// Pattern header: length (4), packing type (1), rows (2), packed size (2).
constexpr uint32_t kXmPatternHeaderMinimum = 9;

bool WithinLimits(const ByteReader& header) {
  const uint16_t songLength = header.U16At(kXmSongLength);
  return songLength >= 1 && songLength <= kMaxOrders && header.U16At(kXmChannels) <= kMaxChannels &&
         header.U16At(kXmPatterns) <= kMaxPatterns && header.U16At(kXmInstruments) <= kMaxInstruments;
}

// The tracker that wrote the file, as it names itself at 38, and the format's version.
void SetXmVariant(Song& song, const ByteReader& header) {
  std::string text;
  for (size_t i = 0; i < 20 && header.U8At(38 + i) != 0; ++i) text += static_cast<char>(header.U8At(38 + i));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  char version[8];
  const unsigned word = header.U16At(kXmVersion);
  std::snprintf(version, sizeof version, "%u.%02x", word >> 8, word & 0xFF);
  SetVariant(song, text.empty() ? version : text + " " + version);
}

void SetXmSongValues(Song& song, const ByteReader& header) {
  song.initialGlobalVolume = 64;
  song.maxPeriod = 27392;
  song.minPeriod = 4;
  song.panningEnabled = 1;
  song.fastVolumeSlides = 0;
  song.portaKeepsSample = 1;
  song.offsetPastEndStops = 1;
  song.tempoMode = 0;
  ClearCardUsage(song);
  SetLrrlPanning(song);
  SetTitle(song, header, kXmTitle, 20);
  SetXmVariant(song, header);
  song.songLength = header.U16At(kXmSongLength);
  song.restartOrder = header.U16At(kXmRestart);
  song.fileChannelCount = header.U16At(kXmChannels);
  song.storedPatternCount = header.U16At(kXmPatterns);
  song.instrumentCount = header.U16At(kXmInstruments);
  song.linearFrequencies = header.U16At(kXmFlags) & 1;
  song.initialSpeed = header.U8At(kXmSpeed);
  song.initialTempo = header.U8At(kXmTempo);
  unsigned highest = 0;
  for (unsigned i = 0; i < song.songLength; ++i) {
    song.orders[i] = header.U8At(kXmOrders + i);
    highest = std::max<unsigned>(highest, song.orders[i]);
  }
  song.patternCount = static_cast<uint16_t>(highest + 1);
}

}  // namespace

uint32_t ReadSizedBlock(Player& player) {
  ReadModule(player, kScratch, 4);
  const uint32_t size = ScratchReader(player, 4).U32At(0);
  if (size <= 4) return size;
  const uint32_t rest = size - 4;
  const uint32_t kept = std::min<uint32_t>(rest, 0xFFFF - 4);
  ReadModule(player, {kScratch.segment, 4}, static_cast<uint16_t>(kept));
  if (rest > kept) SkipModule(player, rest - kept);
  return size;
}

namespace {

bool ConvertXmPattern(Player& player, unsigned rows, uint16_t packedSize) {
  Song& song = player.song;
  ByteReader data = ScratchReader(player, packedSize);
  // X6y, which the XM tracker does not have, delays the row as later trackers do where the rules
  // say so; the loader asks the rule set chosen before the load.
  const bool tickDelays = RulesFor(ModuleFormat::kXm, player.ruleSet).tickDelayCommand;
  for (unsigned row = 0; row < rows; ++row) {
    for (unsigned c = 0; c < song.fileChannelCount; ++c) song.rowBuffer[c] = ReadXmCell(data, tickDelays);
    if (!AppendRow(player)) return false;
  }
  return true;
}

bool LoadXmPatterns(Player& player) {
  Song& song = player.song;
  song.channelCount = 0;
  if (!BeginPatternStore(player)) return false;
  for (unsigned p = 0; p < song.storedPatternCount; ++p) {
    if (!StartPattern(player, p)) return false;
    const uint32_t headerSize = ReadSizedBlock(player);
    if (headerSize < kXmPatternHeaderMinimum) {
      RefuseBeyondLimits(player);
      return false;
    }
    const ByteReader header = ScratchReader(player, 9);
    song.patternLastRow[p] = static_cast<uint8_t>(header.U16At(5) - 1);
    const uint16_t packedSize = header.U16At(7);
    if (packedSize == 0) {
      song.patterns[p] = FarPointer{};
      continue;
    }
    ReadModule(player, kScratch, packedSize);
    // A pattern no order names is read past but not stored.
    if (p >= song.patternCount) continue;
    if (!ConvertXmPattern(player, song.patternLastRow[p] + 1u, packedSize)) return false;
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

void LoadXm(Player& player, uint16_t headerBytes) {
  const ByteReader header(player.loader.header);
  // The song header and its order table come from the first read; a file that ends inside them
  // is cut short, and without the fixed fields there is nothing to go on with.
  const size_t orders = std::min<size_t>(header.U16At(kXmSongLength), kMaxOrders);
  if (headerBytes < kXmOrders + orders) MarkReadFailure(player);
  if (headerBytes < kXmOrders) return;
  if (header.U16At(kXmVersion) < kXmFirstVersion) {
    player.loader.result = PlayerError::kUnknownVersion;
    return;
  }
  if (!WithinLimits(header)) return RefuseBeyondLimits(player);
  Song& song = player.song;
  SetXmSongValues(song, header);
  SeekModule(player, static_cast<uint32_t>(std::min<uint64_t>(
                         kXmHeaderSize + uint64_t{header.U32At(kXmHeaderSize)}, UINT32_MAX)));
  if (!LoadXmPatterns(player)) return;
  ResetCard(player);
  LoadXmInstruments(player);
}

}  // namespace zorvan::player
