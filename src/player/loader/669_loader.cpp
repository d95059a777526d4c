#include <algorithm>
#include <array>

#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// 669 layout ("if", or "JN" for the extended kind), offsets from the module's start,
// little-endian.
constexpr size_t k669Message = 2;  // 108 characters; its first 28 are the title
constexpr size_t k669SampleCount = 110;
constexpr size_t k669PatternCount = 111;
constexpr size_t k669LoopOrder = 112;
constexpr size_t k669Orders = 113;  // FFh ends the list
constexpr size_t k669Tempos = 241;  // ticks per row at each pattern's start
constexpr size_t k669Breaks = 369;  // each pattern's last row
constexpr uint32_t k669SampleHeaders = 497;
constexpr uint32_t k669SampleHeaderBytes = 25;
constexpr unsigned k669MaxSamples = 64;
constexpr unsigned k669MaxPatterns = 128;
constexpr unsigned k669Entries = 128;
constexpr uint8_t k669OrderEnd = 0xFF;
constexpr unsigned k669Channels = 8;
constexpr unsigned k669Rows = 64;
constexpr uint32_t k669PatternBytes = k669Rows * k669Channels * 3;
// The composer's mixer ran its samples at this rate for note C-4 and ticked 32 times a second;
// tempo 80 gives that tick rate.
constexpr uint16_t k669C4RateHz = 8363;
constexpr uint8_t k669Tempo = 78;

bool IsExtended669(const ByteReader& header) { return header.U8At(0) == 'J' && header.U8At(1) == 'N'; }

void Set669SongValues(Song& song, const ByteReader& header) {
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialTempo = k669Tempo;
  song.offsetPastEndStops = 1;
  song.fileChannelCount = k669Channels;
  song.instrumentCount = header.U8At(k669SampleCount);
  song.storedPatternCount = header.U8At(k669PatternCount);
  ClearCardUsage(song);
  SetTitle(song, header, k669Message, 28);
  SetVariant(song, IsExtended669(header) ? "extended" : "original");
  // Channels alternate left and right.
  for (unsigned c = 0; c < kMaxChannels; ++c) song.defaultChannelPanning[c] = (c & 1) ? kPanRight : kPanLeft;
  song.songLength = 0;
  song.patternCount = 0;
  for (unsigned i = 0; i < k669Entries; ++i) {
    const uint8_t order = header.U8At(k669Orders + i);
    if (order == k669OrderEnd) break;
    song.orders[song.songLength++] = order;
    song.patternCount = std::max<uint16_t>(song.patternCount, order + 1);
  }
  const uint8_t loop = header.U8At(k669LoopOrder);
  song.restartOrder = loop < song.songLength ? loop : 0;
  song.patternLastRow.fill(k669Rows - 1);
  for (unsigned p = 0; p < song.storedPatternCount; ++p) song.patternLastRow[p] = header.U8At(k669Breaks + p);
  const uint8_t speed = song.songLength > 0 ? header.U8At(k669Tempos + song.orders[0]) : 0;
  song.initialSpeed = speed == 0 ? 1 : speed;
}

// The commands a..f (g, h in the extended kind), their value in the low nibble.
void Convert669Command(uint8_t command, uint8_t value, bool extended, RowCell& cell) {
  const auto set = [&cell](uint8_t code, uint8_t parameter) {
    cell.effect = code;
    cell.parameter = parameter;
  };
  switch (command) {
    case 0x0:
      set(effect::PortaUp, value);
      break;
    case 0x1:
      set(effect::PortaDown, value);
      break;
    case 0x2:
      set(effect::TonePorta, value);
      break;
    case 0x3:
      set(effect::FinePortaUp, value);
      break;
    case 0x4:
      set(effect::Vibrato, static_cast<uint8_t>(0x80 | value));
      break;
    case 0x5:
      if (value) set(effect::SetSpeed, value);
      break;
    case 0x6:
      if (extended) set(effect::SetPanning, static_cast<uint8_t>(value * 17));
      break;
    case 0x7:
      if (extended && value) set(effect::Retrigger, value);
      break;
    default:
      break;
  }
}

bool PersistsAcrossRows(uint8_t code) {
  return code == effect::PortaUp || code == effect::PortaDown || code == effect::TonePorta ||
         code == effect::Vibrato;
}

// Cell bytes: note (12 x octave + semitone) in the top 6 bits and the instrument's top 2 below;
// the instrument's low 4 bits and a 4-bit volume; the command in the high nibble of the third
// byte (FFh: none). A first byte of FEh carries a volume only, FFh neither note nor volume.
RowCell Convert669Cell(uint8_t b0, uint8_t b1, uint8_t b2, bool extended) {
  RowCell cell;
  if (b0 < 0xFE) {
    const unsigned note = (b0 >> 2) + 24;  // the composer's C-3 is C-5 here
    cell.note = static_cast<uint8_t>(((note / 12) << 4) | (note % 12));
    cell.instrument = static_cast<uint8_t>(((b0 & 0x03) << 4) | (b1 >> 4));
  }
  if (b0 != 0xFF) cell.volume = static_cast<uint8_t>(((b1 & 0x0F) * 64 + 7) / 15);
  if (b2 != 0xFF) Convert669Command(b2 >> 4, b2 & 0x0F, extended, cell);
  return cell;
}

bool Load669Instruments(Player& player, std::array<uint32_t, k669MaxSamples>& fileLengths) {
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < player.song.instrumentCount; ++i) {
    SeekModule(player, k669SampleHeaders + k669SampleHeaderBytes * i);
    ReadModule(player, kScratch, k669SampleHeaderBytes);
    const ByteReader in = ScratchReader(player, k669SampleHeaderBytes);
    const uint32_t length = in.U32At(13);
    fileLengths[i] = length;
    InstrumentRecord record;
    for (size_t k = 0; k < 13; ++k) record.name[k] = static_cast<char>(in.U8At(k));
    record.sampleCount = length > 2 ? 1 : 0;
    SampleRecord sample = PlainSample(length, 64, k669C4RateHz);
    // A loop end beyond the data (often FFFFFh) means no loop.
    const uint32_t loopStart = in.U32At(17), loopEnd = in.U32At(21);
    SetLoop(sample, loopEnd <= length && loopEnd > loopStart + 2, 1, loopStart, loopEnd);
    if (!PlaceOneSampleInstrument(player, i, record, sample)) return false;
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

// A slide or vibrato goes on in the rows after it until the channel gets a note or another
// command (even one this kind of file does not know); the model's effects last one row, so the
// loader repeats it there.
bool Convert669Pattern(Player& player, const ByteReader& data, unsigned pattern, bool extended) {
  Song& song = player.song;
  std::array<RowCell, k669Channels> lasting{};
  const uint8_t speed = ByteReader(player.loader.header).U8At(k669Tempos + pattern);
  for (unsigned row = 0; row < k669Rows; ++row) {
    for (unsigned c = 0; c < k669Channels; ++c) {
      const size_t at = (row * k669Channels + c) * 3;
      const uint8_t command = data.U8At(at + 2);
      RowCell cell = Convert669Cell(data.U8At(at), data.U8At(at + 1), command, extended);
      if (command != 0xFF || cell.note != kNoNote) {
        lasting[c] = PersistsAcrossRows(cell.effect) ? cell : RowCell{};
      } else if (lasting[c].effect != effect::None) {
        cell.effect = lasting[c].effect;
        cell.parameter = lasting[c].parameter;
      }
      song.rowBuffer[c] = cell;
    }
    // The pattern's own speed starts it, in the first channel without a command.
    if (row == 0 && speed != 0) {
      for (RowCell& cell : song.rowBuffer) {
        if (cell.effect != effect::None) continue;
        cell.effect = effect::SetSpeed;
        cell.parameter = speed;
        break;
      }
    }
    if (!AppendRow(player)) return false;
  }
  return true;
}

bool Load669Patterns(Player& player, bool extended) {
  Song& song = player.song;
  song.channelCount = 0;
  SeekModule(player, k669SampleHeaders + k669SampleHeaderBytes * song.instrumentCount);
  if (!BeginPatternStore(player)) return false;
  for (unsigned p = 0; p < song.patternCount; ++p) {
    if (p >= song.storedPatternCount) {
      song.patterns[p] = FarPointer{};  // named by the orders, not stored: empty rows
      continue;
    }
    ReadModule(player, kScratch, k669PatternBytes);
    if (!StartPattern(player, p)) return false;
    if (!Convert669Pattern(player, ScratchReader(player, k669PatternBytes), p, extended)) return false;
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

// Beyond the mark, the counts and every stored pattern's speed (at most 15) and last row (at most
// 63) must fit: text that starts with "if" fails there.
bool Is669(const ByteReader& header, uint16_t headerBytes) {
  const bool mark = (header.U8At(0) == 'i' && header.U8At(1) == 'f') || IsExtended669(header);
  if (!mark || headerBytes < k669SampleHeaders) return false;
  const unsigned patterns = header.U8At(k669PatternCount);
  if (header.U8At(k669SampleCount) > k669MaxSamples || patterns > k669MaxPatterns ||
      header.U8At(k669LoopOrder) >= k669Entries)
    return false;
  for (unsigned p = 0; p < patterns; ++p)
    if (header.U8At(k669Tempos + p) > 15 || header.U8At(k669Breaks + p) >= k669Rows) return false;
  for (unsigned i = 0; i < k669Entries && header.U8At(k669Orders + i) != k669OrderEnd; ++i)
    if (header.U8At(k669Orders + i) >= k669MaxPatterns) return false;
  return true;
}

void Load669(Player& player, uint16_t) {
  const ByteReader header(player.loader.header);
  const bool extended = IsExtended669(header);
  Set669SongValues(player.song, header);
  ResetCard(player);
  std::array<uint32_t, k669MaxSamples> fileLengths{};
  if (!Load669Instruments(player, fileLengths)) return;
  if (!Load669Patterns(player, extended)) return;
  ResetCard(player);
  SeekModule(player, k669SampleHeaders + k669SampleHeaderBytes * player.song.instrumentCount +
                         k669PatternBytes * player.song.storedPatternCount);
  LoadSamplesInFileOrder(player, fileLengths, SampleCoding::kUnsigned);
}

}  // namespace zorvan::player
