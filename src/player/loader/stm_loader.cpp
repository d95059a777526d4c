#include <algorithm>
#include <cstdio>

#include "player/gus/card_fit.h"
#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// STM layout (the S3M tracker's older modules), offsets from the module's start, little-endian.
constexpr size_t kStmTracker = 20;   // 8 printable characters, "!Scream!" from the tracker itself
constexpr size_t kStmMarker = 28;    // 1Ah
constexpr size_t kStmFileType = 29;  // 2 = module with samples (1 = song without them)
constexpr size_t kStmVersionMajor = 30;
constexpr size_t kStmVersionMinor = 31;
constexpr size_t kStmTempo = 32;  // ticks per row in the high nibble
constexpr size_t kStmPatternCount = 33;
constexpr size_t kStmGlobalVolume = 34;
constexpr size_t kStmSampleHeaders = 48;
constexpr size_t kStmSampleHeaderBytes = 32;
constexpr unsigned kStmSamples = 31;
constexpr size_t kStmOrders = 1040;
constexpr unsigned kStmOrderEntries = 128;
constexpr uint8_t kStmOrderEnd = 99;  // this and anything above ends the order list
constexpr uint32_t kStmPatternData = 1168;
constexpr unsigned kStmChannels = 4;
constexpr unsigned kStmRows = 64;
constexpr uint32_t kStmPatternBytes = kStmRows * kStmChannels * 4;
constexpr unsigned kStmMaxPatterns = 64;
constexpr uint16_t kStmNoLoop = 0xFFFF;

void SetStmSongValues(Song& song, const ByteReader& header) {
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = std::min<uint8_t>(header.U8At(kStmGlobalVolume), 64);
  const uint8_t speed = header.U8At(kStmTempo) >> 4;
  song.initialSpeed = speed == 0 ? 1 : speed;
  song.initialTempo = 125;
  song.offsetPastEndStops = 0;
  song.restartOrder = 0;
  song.fileChannelCount = kStmChannels;
  song.instrumentCount = kStmSamples;
  song.storedPatternCount = header.U8At(kStmPatternCount);
  ClearCardUsage(song);
  SetTitle(song, header, 0, 20);
  song.patternLastRow.fill(kStmRows - 1);
  SetLrrlPanning(song);
  char variant[24];
  char tracker[9] = {};
  for (size_t i = 0; i < 8; ++i) tracker[i] = static_cast<char>(header.U8At(kStmTracker + i));
  std::snprintf(variant, sizeof variant, "%s %u.%02u", tracker, unsigned{header.U8At(kStmVersionMajor)},
                unsigned{header.U8At(kStmVersionMinor)});
  SetVariant(song, variant);
}

// The order list, from the scratch buffer; 99 or above ends it.
void ReadStmOrders(Song& song, const ByteReader& orders) {
  song.songLength = 0;
  song.patternCount = 0;
  for (unsigned i = 0; i < kStmOrderEntries; ++i) {
    const uint8_t order = orders.U8At(i);
    if (order >= kStmOrderEnd) break;
    song.orders[song.songLength++] = order;
    song.patternCount = std::max<uint16_t>(song.patternCount, order + 1);
  }
}

// The commands A..J; K..O do nothing in the tracker that wrote them.
void ConvertStmCommand(uint8_t command, uint8_t parameter, RowCell& cell) {
  const auto set = [&cell](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  switch (command) {
    case 0x1:  // ticks per row in the high nibble; 0 changes nothing
      if (parameter >> 4) set(effect::SetSpeed, parameter >> 4);
      break;
    case 0x2:
      set(effect::PositionJump, parameter);
      break;
    case 0x3:
      set(effect::PatternBreak, static_cast<uint8_t>(10 * (parameter >> 4) + (parameter & 0x0F)));
      break;
    case 0x4:
      if (parameter) set(effect::VolumeSlide, parameter);
      break;
    case 0x5:
      if (parameter) set(effect::PortaDown, parameter);
      break;
    case 0x6:
      if (parameter) set(effect::PortaUp, parameter);
      break;
    case 0x7:
      set(effect::TonePorta, parameter);
      break;
    case 0x8:
      set(effect::Vibrato, parameter);
      break;
    case 0x9:
      if (parameter) set(effect::Tremor, parameter);
      break;
    case 0xA:
      if (parameter) set(effect::Arpeggio, parameter);
      break;
    default:
      break;
  }
}

// Cell bytes: note (octave high nibble, semitone low; FEh cuts, FFh none; FBh..FDh mark a cell
// with nothing at all), instrument in bits 3-7 of the second byte, the volume's low 3 bits below
// it and its high 4 bits in the third byte's high nibble (65 and above: none), the command in its
// low nibble.
RowCell ConvertStmCell(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  RowCell cell;
  if (b0 == 0xFE) {
    cell.note = kKeyOff;
  } else if ((b0 & 0x0F) < 12 && (b0 >> 4) <= 7) {
    cell.note = static_cast<uint8_t>(b0 + 0x20);  // octave 2 plays at the sample's C rate
  }
  if (b0 < 0xFB || b0 > 0xFD) {
    const uint8_t instrument = b1 >> 3;
    cell.instrument = instrument == 0 ? kNoInstrument : static_cast<uint8_t>(instrument - 1);
    const uint8_t volume = static_cast<uint8_t>((b1 & 0x07) | ((b2 & 0xF0) >> 1));
    if (volume <= 64) cell.volume = volume;
    ConvertStmCommand(b2 & 0x0F, b3, cell);
  }
  return cell;
}

}  // namespace

bool IsStm(const ByteReader& header, uint16_t headerBytes) {
  // The order list ends past the header buffer, at the first pattern.
  if (headerBytes < LoaderState::kHeaderBytes) return false;
  for (size_t i = 0; i < 8; ++i) {
    const uint8_t c = header.U8At(kStmTracker + i);
    if (c < 0x20 || c > 0x7E) return false;
  }
  const uint8_t marker = header.U8At(kStmMarker);
  return (marker == 0x1A || marker == 0x02) && header.U8At(kStmFileType) == 2 &&
         header.U8At(kStmVersionMajor) == 2 && header.U8At(kStmPatternCount) <= kStmMaxPatterns;
}

namespace {

bool LoadStmPatterns(Player& player) {
  Song& song = player.song;
  song.channelCount = 0;
  // The orders come right before the patterns.
  SeekModule(player, kStmOrders);
  if (!BeginPatternStore(player)) return false;
  ReadModule(player, kScratch, kStmOrderEntries);
  ReadStmOrders(song, ScratchReader(player, kStmOrderEntries));
  for (unsigned p = 0; p < song.patternCount; ++p) {
    // Orders may name a pattern the file does not store: it plays as empty rows.
    if (p >= song.storedPatternCount) {
      song.patterns[p] = FarPointer{};
      continue;
    }
    ReadModule(player, kScratch, kStmPatternBytes);
    const ByteReader data = ScratchReader(player, kStmPatternBytes);
    if (!StartPattern(player, p)) return false;
    for (unsigned row = 0; row < kStmRows; ++row) {
      for (unsigned c = 0; c < kStmChannels; ++c) {
        const size_t at = (row * kStmChannels + c) * 4;
        song.rowBuffer[c] =
            ConvertStmCell(data.U8At(at), data.U8At(at + 1), data.U8At(at + 2), data.U8At(at + 3));
      }
      if (!AppendRow(player)) return false;
    }
  }
  FinishPatternStore(player);
  return true;
}

bool LoadStmSamples(Player& player, const ByteReader& header) {
  if (!BeginInstrumentStore(player)) return false;
  for (unsigned i = 0; i < kStmSamples; ++i) {
    const size_t at = kStmSampleHeaders + kStmSampleHeaderBytes * i;
    const uint16_t length = header.U16At(at + 16);
    InstrumentRecord record;
    for (size_t k = 0; k < 12; ++k) record.name[k] = static_cast<char>(header.U8At(at + k));
    record.sampleCount = length > 0 ? 1 : 0;
    const uint32_t sampleAt = PlaceInstrument(player, i, record, nullptr);
    if (sampleAt == 0) return false;
    if (record.sampleCount == 1) {
      SampleRecord sample =
          PlainSample(length, std::min<uint8_t>(header.U8At(at + 22), 64), header.U16At(at + 24));
      const uint16_t loopStart = header.U16At(at + 18), loopEnd = header.U16At(at + 20);
      SetLoop(sample, loopEnd != kStmNoLoop && loopStart < loopEnd && loopStart < length, 1, loopStart,
              std::min<uint32_t>(loopEnd, length));
      PlaceSample(player, i, 0, sample);
      WriteSample(player.platform.Memory(), sampleAt, sample);
      SeekModule(player, 16u * header.U16At(at + 14));
      LoadSamplePoints(player, i, sample, length, SampleCoding::kSigned);
    }
    FinishInstrument(player, InstrumentStoreBytes(0, record.sampleCount));
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

}  // namespace

void LoadStm(Player& player, uint16_t) {
  const ByteReader header(player.loader.header);
  SetStmSongValues(player.song, header);
  ResetCard(player);
  if (!LoadStmSamples(player, header)) return;
  if (!LoadStmPatterns(player)) return;
  ResetCard(player);
}

}  // namespace zorvan::player
