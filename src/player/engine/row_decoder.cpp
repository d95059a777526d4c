#include "player/engine/row_decoder.h"

#include "player/loader/row_packer.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

// Reads packed bytes strictly below `end`; past it the row simply stops.
class PackedReader {
 public:
  PackedReader(const machine::AddressSpace& memory, uint32_t at, uint32_t end)
      : memory_(memory), at_(at), end_(end) {}

  bool AtEnd() const { return at_ >= end_; }
  uint8_t Next() { return AtEnd() ? 0 : memory_.Read8(at_++); }
  void Skip(uint32_t count) { at_ = count > end_ - at_ ? end_ : at_ + count; }

  // Steps over one row; false when the data ended first.
  bool SkipRow() {
    while (!AtEnd()) {
      const uint8_t flags = Next();
      if (flags == 0) return true;
      if (flags & kPackedNoteInstrument) Skip(2);
      if (flags & kPackedEffect) Skip((Next() & kPackedHasParameter) ? 1 : 0);
      if (flags & kPackedVolume) Skip(1);
    }
    return false;
  }

 private:
  const machine::AddressSpace& memory_;
  uint32_t at_;
  uint32_t end_;
};

void ReadRow(PackedReader& reader, uint16_t channelCount, std::array<RowCell, kMaxChannels>& cells) {
  while (!reader.AtEnd()) {
    const uint8_t flags = reader.Next();
    if (flags == 0) return;
    RowCell discarded;
    const unsigned channel = flags & kPackedChannelMask;
    RowCell& cell = channel < channelCount ? cells[channel] : discarded;
    if (flags & kPackedNoteInstrument) {
      cell.note = reader.Next();
      cell.instrument = reader.Next();
    }
    if (flags & kPackedEffect) {
      const uint8_t code = reader.Next();
      cell.effect = code & 0x7F;
      if (code & kPackedHasParameter) cell.parameter = reader.Next();
    }
    if (flags & kPackedVolume) cell.volume = reader.Next();
  }
}

}  // namespace

void DecodeRow(Player& player) {
  EngineState& engine = player.engine;
  Song& song = player.song;
  engine.row = engine.decodedRow = engine.rowToDecode;
  const uint8_t pattern = song.orders[engine.orderToDecode % song.orders.size()];
  DecodePatternRow(player, pattern, engine.rowToDecode, song.rowBuffer);
}

void DecodePatternRow(Player& player, uint8_t pattern, unsigned row,
                      std::array<RowCell, kMaxChannels>& cells) {
  const Song& song = player.song;
  cells.fill(RowCell{});
  const FarPointer start = song.patterns[pattern];
  if (IsNull(start) || row > song.patternLastRow[pattern]) return;
  // The pattern store's data ends where the packer stopped writing.
  PackedReader reader(player.platform.Memory(), start.Linear(), player.loader.patternWrite);
  for (unsigned r = 0; r < row; ++r) {
    if (!reader.SkipRow()) return;
  }
  ReadRow(reader, song.channelCount, cells);
}

}  // namespace zorvan::player
