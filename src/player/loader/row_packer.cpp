#include "player/loader/row_packer.h"

#include "player/player.h"

namespace zorvan::player {

void ClearRowBuffer(Song& song) { song.rowBuffer.fill(RowCell{}); }

uint32_t PackedRowBytes(const Song& song) {
  uint32_t bytes = 1;
  for (const RowCell& cell : song.rowBuffer) {
    const bool noteInstrument = cell.note != kNoNote || cell.instrument != kNoInstrument;
    const bool effect = cell.effect != effect::None || cell.parameter != 0;
    const bool volume = cell.volume != kNoVolume;
    if (!noteInstrument && !effect && !volume) continue;
    bytes += 1 + (noteInstrument ? 2 : 0) + (effect ? (cell.parameter != 0 ? 2 : 1) : 0) + volume;
  }
  return bytes;
}

void AppendPackedRow(Player& player) {
  machine::AddressSpace& memory = player.platform.Memory();
  Song& song = player.song;
  uint32_t at = player.loader.patternWrite;
  const uint32_t rowStart = at;
  for (unsigned channel = 0; channel < kMaxChannels; ++channel) {
    RowCell& cell = song.rowBuffer[channel];
    uint8_t flags = 0;
    if (cell.note != kNoNote || cell.instrument != kNoInstrument) flags |= kPackedNoteInstrument;
    if (cell.effect != effect::None || cell.parameter != 0) flags |= kPackedEffect;
    if (cell.volume != kNoVolume) flags |= kPackedVolume;
    if (flags != 0) {
      if (song.channelCount < channel + 1) song.channelCount = static_cast<uint16_t>(channel + 1);
      memory.Write8(at++, static_cast<uint8_t>(flags | channel));
      if (flags & kPackedNoteInstrument) {
        memory.Write8(at++, cell.note);
        memory.Write8(at++, cell.instrument);
      }
      if (flags & kPackedEffect) {
        const uint8_t code = cell.effect & 0x7F;
        if (cell.parameter != 0) {
          memory.Write8(at++, code | kPackedHasParameter);
          memory.Write8(at++, cell.parameter);
        } else {
          memory.Write8(at++, code);
        }
      }
      if (flags & kPackedVolume) memory.Write8(at++, cell.volume);
    }
    cell = RowCell{};
  }
  memory.Write8(at++, 0);
  song.patternBytes += at - rowStart;
  player.loader.patternWrite = at;
}

uint32_t FindPackedRow(const machine::AddressSpace& memory, uint32_t patternStart, unsigned row) {
  uint32_t at = patternStart;
  for (unsigned passed = 0; passed < row;) {
    const uint8_t flags = memory.Read8(at++);
    if (flags == 0) {
      ++passed;
      continue;
    }
    if (flags & kPackedNoteInstrument) at += 2;
    if (flags & kPackedEffect) at += (memory.Read8(at) & kPackedHasParameter) ? 2 : 1;
    if (flags & kPackedVolume) at += 1;
  }
  return at;
}

uint32_t DecodePackedRow(const machine::AddressSpace& memory, uint32_t at,
                         std::array<RowCell, kMaxChannels>& cells) {
  for (;;) {
    const uint8_t flags = memory.Read8(at++);
    if (flags == 0) return at;
    RowCell& cell = cells[flags & kPackedChannelMask];
    if (flags & kPackedNoteInstrument) {
      cell.note = memory.Read8(at++);
      cell.instrument = memory.Read8(at++);
    }
    if (flags & kPackedEffect) {
      const uint8_t code = memory.Read8(at++);
      cell.effect = code & 0x7F;
      cell.parameter = (code & kPackedHasParameter) ? memory.Read8(at++) : 0;
    }
    if (flags & kPackedVolume) cell.volume = memory.Read8(at++);
  }
}

}  // namespace zorvan::player
