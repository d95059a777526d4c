#include <algorithm>
#include <array>

#include "player/loader/it_commands.h"
#include "player/loader/it_loader.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/loader/row_packer.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// Pattern header: packed bytes (2), rows (2), 4 bytes unused; the packed rows follow.
constexpr uint32_t kItPatternHeaderBytes = 8;
constexpr uint8_t kMaskNote = 0x01, kMaskInstrument = 0x02, kMaskVolume = 0x04, kMaskCommand = 0x08;
constexpr uint8_t kMaskLastNote = 0x10, kMaskLastInstrument = 0x20, kMaskLastVolume = 0x40,
                  kMaskLastCommand = 0x80;

// What a channel's entries may repeat from its earlier ones, within one pattern.
struct ItChannelMemory {
  uint8_t mask = 0;
  ItCell last;
};

// Reads the next channel entry of a row into `cell`; returns the file channel, or -1 at the
// row's end (the data's end counts as one).
int ReadItEntry(ByteReader& data, std::array<ItChannelMemory, kItChannels>& memory, ItCell& cell) {
  const uint8_t flag = data.U8();
  if (flag == 0) return -1;  // past the data's end every byte reads as 0
  const unsigned channel = (flag - 1) & (kItChannels - 1);
  ItChannelMemory& m = memory[channel];
  if (flag & 0x80) m.mask = data.U8();
  cell = ItCell{};
  if (m.mask & kMaskNote) m.last.note = data.U8();
  if (m.mask & kMaskInstrument) m.last.instrument = data.U8();
  if (m.mask & kMaskVolume) m.last.volume = data.U8();
  if (m.mask & kMaskCommand) {
    m.last.command = data.U8();
    m.last.parameter = data.U8();
  }
  if (m.mask & (kMaskNote | kMaskLastNote)) cell.hasNote = true, cell.note = m.last.note;
  if (m.mask & (kMaskInstrument | kMaskLastInstrument)) cell.instrument = m.last.instrument;
  if (m.mask & (kMaskVolume | kMaskLastVolume)) cell.hasVolume = true, cell.volume = m.last.volume;
  if (m.mask & (kMaskCommand | kMaskLastCommand)) {
    cell.command = m.last.command;
    cell.parameter = m.last.parameter;
  }
  return static_cast<int>(channel);
}

// Reads pattern p's header and packed rows into the scratch buffer; returns its rows, or 0 when
// the file stores no such pattern.
unsigned ReadItPattern(Player& player, const ItTables& tables, unsigned p, uint16_t& packedBytes) {
  const uint32_t offset = tables.patternOffsets[p];
  if (offset == 0) return 0;
  SeekModule(player, offset);
  ReadModule(player, kScratch, kItPatternHeaderBytes);
  const ByteReader header = ScratchReader(player, kItPatternHeaderBytes);
  packedBytes = header.U16At(0);
  const unsigned rows = std::clamp<unsigned>(header.U16At(2), 1, kMaxRowsPerPattern);
  ReadModule(player, kScratch, packedBytes);
  return rows;
}

bool ConvertItPattern(Player& player, ItTables& tables, unsigned rows, uint16_t packedBytes,
                      std::array<ItChannelMemories, kMaxChannels>& parameterMemory) {
  Song& song = player.song;
  const ItCommandContext context{(tables.flags & kItOldEffects) != 0, &tables.orderRemap,
                                 &tables.backgroundWanted};
  std::array<ItChannelMemory, kItChannels> memory{};
  ByteReader data = ScratchReader(player, packedBytes);
  for (unsigned row = 0; row < rows; ++row) {
    ItCell cell;
    for (int c = ReadItEntry(data, memory, cell); c >= 0; c = ReadItEntry(data, memory, cell)) {
      const uint8_t n = tables.channelMap[c];
      if (n >= kMaxChannels) continue;
      uint8_t& memory = parameterMemory[n][ItMemorySlot(cell.command)];
      ConvertItCell(song.rowBuffer[n], cell, cell.parameter != 0 ? cell.parameter : memory, context);
      if (cell.command != 0 && cell.parameter != 0) memory = cell.parameter;
    }
    if (!AppendRow(player)) return false;
  }
  return true;
}

}  // namespace

uint64_t ScanItChannels(Player& player, const ItTables& tables) {
  uint64_t used = 0;
  for (unsigned p = 0; p < tables.patternOffsets.size() && p < player.song.patternCount; ++p) {
    uint16_t packedBytes = 0;
    const unsigned rows = ReadItPattern(player, tables, p, packedBytes);
    std::array<ItChannelMemory, kItChannels> memory{};
    ByteReader data = ScratchReader(player, packedBytes);
    ItCell cell;
    for (unsigned row = 0; row < rows; ++row)
      for (int c = ReadItEntry(data, memory, cell); c >= 0; c = ReadItEntry(data, memory, cell))
        used |= uint64_t{1} << c;
  }
  return used;
}

bool LoadItPatterns(Player& player, ItTables& tables) {
  Song& song = player.song;
  song.channelCount = 0;
  if (!BeginPatternStore(player)) return false;
  std::array<ItChannelMemories, kMaxChannels> parameterMemory{};
  const size_t patterns = std::max<size_t>(tables.patternOffsets.size(), song.patternCount);
  for (unsigned p = 0; p < patterns; ++p) {
    // A pattern no order names is not stored; one the file leaves out plays as 64 empty rows.
    song.patterns[p] = FarPointer{};
    if (p >= song.patternCount || p >= tables.patternOffsets.size()) continue;
    uint16_t packedBytes = 0;
    const unsigned rows = ReadItPattern(player, tables, p, packedBytes);
    if (rows == 0) continue;
    song.patternLastRow[p] = static_cast<uint8_t>(rows - 1);
    if (!StartPattern(player, p)) return false;
    if (!ConvertItPattern(player, tables, rows, packedBytes, parameterMemory)) return false;
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace zorvan::player
