#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/mod_cells.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// ULT layout, little-endian. After the fixed start come the song text (32-byte lines), the
// sample count and headers, 256 orders, the channel and pattern counts (each less one), from
// version 3 a pan position a channel, the tracks and the sample data.
constexpr size_t kUltVersion = 14;  // '1'..'4' after "MAS_UTrack_V00"
constexpr size_t kUltTitle = 15;
constexpr size_t kUltTextLines = 47;
constexpr uint32_t kUltText = 48;
constexpr uint32_t kUltTextLineBytes = 32;
constexpr uint32_t kUltOldSampleHeaderBytes = 64;
constexpr uint32_t kUltSampleHeaderBytes = 66;  // version 4: with the C-4 rate
constexpr unsigned kUltOrders = 256;
constexpr unsigned kUltRows = 64;
constexpr uint8_t kUltRepeat = 0xFC;  // an event that repeats: count, then the event
constexpr uint16_t kUltC4RateHz = 8363;
// The tracker's note 1 is the model's C-2: its C-2 (note 25) plays at the sample's C-4 rate.
constexpr uint8_t kUltFirstNote = 0x20;
constexpr uint8_t kUltLastNote = 96;
// Sample flags: 16-bit data, loop on, loop back and forth.
constexpr uint8_t kUlt16Bit = 0x04;
constexpr uint8_t kUltLoop = 0x08;
constexpr uint8_t kUltPingPong = 0x10;

unsigned UltVersion(const ByteReader& header) { return header.U8At(kUltVersion) - '0'; }

// The commands 0..F of one of the two effect columns. 5 (sample direction and loop) and 8 are not
// played; 9 counts 1024 bytes, B sets a pan position 0..F, C a volume 0..255, F below 30h the
// speed (F00 the first speed again) and from 30h the tempo.
void ConvertUltEffect(uint8_t command, uint8_t parameter, RowCell& cell) {
  const auto set = [&cell](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  switch (command) {
    case 0x5:
    case 0x6:
    case 0x8:
      break;
    case 0x9:
      set(effect::SampleOffset, static_cast<uint8_t>(std::min(parameter * 4, 0xFF)));
      break;
    case 0xB:
      set(effect::SetPanning, static_cast<uint8_t>((parameter & 0x0F) * 17));
      break;
    case 0xC:
      cell.volume = static_cast<uint8_t>((parameter * 64 + 127) / 255);
      break;
    case 0xE:
      if ((parameter >> 4) != 0x8) ConvertModEffect(command, parameter, cell);
      break;
    case 0xF:
      set(parameter < 0x30 ? effect::SetSpeed : effect::SetTempo, parameter == 0 ? 6 : parameter);
      break;
    default:
      ConvertModEffect(command, parameter, cell);
      break;
  }
}

// The volume column's form of an effect, or 0 where it has none: a volume slide one way, a pan
// position, a tone portamento in steps of 16.
uint8_t ColumnForm(const RowCell& cell) {
  const uint8_t x = cell.parameter >> 4, y = cell.parameter & 0x0F;
  if (cell.effect == effect::VolumeSlide && x == 0 && y != 0) return static_cast<uint8_t>(0x50 | y);
  if (cell.effect == effect::VolumeSlide && y == 0 && x != 0) return static_cast<uint8_t>(0x60 | x);
  if (cell.effect == effect::SetPanning) return static_cast<uint8_t>(0xB0 | x);
  if (cell.effect == effect::TonePorta && y == 0 && x != 0) return static_cast<uint8_t>(0xE0 | x);
  return 0;
}

// The two columns in the model's one effect and volume column: a set volume goes to the volume
// column, the other effect to the effect; of two other effects, one that has a volume column form
// goes there (the second column's first), else the first column's stays and the second is lost.
RowCell ConvertUltCell(uint8_t note, uint8_t sample, uint8_t effects, uint8_t parameter2,
                       uint8_t parameter1) {
  RowCell cell;
  if (note >= 1 && note <= kUltLastNote)
    cell.note = static_cast<uint8_t>(kUltFirstNote + (((note - 1) / 12) << 4) + (note - 1) % 12);
  cell.instrument = sample == 0 ? kNoInstrument : static_cast<uint8_t>(sample - 1);
  RowCell first, second;
  ConvertUltEffect(effects >> 4, parameter1, first);
  ConvertUltEffect(effects & 0x0F, parameter2, second);
  cell.volume = first.volume != kNoVolume ? first.volume : second.volume;
  const RowCell* effect = first.effect != effect::None ? &first : &second;
  const RowCell* other = effect == &first ? &second : &first;
  if (other->effect != effect::None && cell.volume == kNoVolume) {
    if (ColumnForm(*other) != 0) {
      cell.volume = ColumnForm(*other);
    } else if (ColumnForm(*effect) != 0) {
      cell.volume = ColumnForm(*effect);
      effect = other;
    }
  }
  cell.effect = effect->effect;
  cell.parameter = effect->parameter;
  return cell;
}

// The tracker slides a tone portamento on to its note in the rows after it, up to the next note;
// the model's lasts one row, so the loader repeats it there (where the effect is free, else in a
// free volume column), within its pattern.
void ExtendTonePortamentos(std::span<RowCell> rows) {
  bool going = false;
  uint8_t parameter = 0;
  for (RowCell& cell : rows) {
    if (cell.note != kNoNote) going = false;
    if (cell.effect == effect::TonePorta || (cell.volume & 0xF0) == 0xE0) {
      going = true;
      parameter = cell.effect == effect::TonePorta ? cell.parameter : static_cast<uint8_t>(cell.volume << 4);
    } else if (going && cell.effect == effect::None) {
      cell.effect = effect::TonePorta;
      cell.parameter = parameter;
    } else if (going && cell.volume == kNoVolume && (parameter & 0x0F) == 0 && parameter != 0) {
      cell.volume = static_cast<uint8_t>(0xE0 | (parameter >> 4));
    }
  }
}

// The tracks as they follow one another in the file, read a piece at a time; past the file's
// end it gives zeros and remembers that it got there.
class TrackStream {
 public:
  explicit TrackStream(Player& player) : player_(player) {}
  uint8_t U8() {
    if (at_ == bytes_.size() && !fileEnded_) Refill();
    if (at_ < bytes_.size()) return bytes_[at_++];
    cut_ = true;
    return 0;
  }
  bool Cut() const { return cut_; }
  uint32_t Consumed() const { return before_ + static_cast<uint32_t>(at_); }

 private:
  static constexpr uint16_t kPiece = 0x4000;
  void Refill() {
    const uint16_t arrived = ReadModuleAvailable(player_, kScratch, kPiece);
    before_ += static_cast<uint32_t>(bytes_.size());
    bytes_.resize(arrived);
    ScratchReader(player_, arrived).CopyAt(0, bytes_);
    at_ = 0;
    fileEnded_ = arrived < kPiece;
  }
  Player& player_;
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
  uint32_t before_ = 0;
  bool fileEnded_ = false;
  bool cut_ = false;
};

struct UltSongShape {
  unsigned version = 0;
  uint32_t sampleHeaderBytes = 0;
  std::array<uint32_t, kMaxInstruments> fileBytes{};
};

bool LoadUltInstruments(Player& player, UltSongShape& shape) {
  if (!BeginInstrumentStore(player)) return false;
  const uint32_t bytes = shape.sampleHeaderBytes;
  for (unsigned i = 0; i < player.song.instrumentCount; ++i) {
    ReadModule(player, kScratch, static_cast<uint16_t>(bytes));
    const ByteReader in = ScratchReader(player, bytes);
    const uint8_t flags = in.U8At(61);
    const uint32_t start = in.U32At(52), end = in.U32At(56);
    const uint32_t points = end > start ? end - start : 0;
    const bool wide = (flags & kUlt16Bit) != 0;
    shape.fileBytes[i] = wide ? 2 * points : points;
    InstrumentRecord record;
    for (size_t k = 0; k < 28; ++k) record.name[k] = static_cast<char>(in.U8At(k));
    record.sampleCount = points > 0 && !wide ? 1 : 0;
    SampleRecord sample = PlainSample(points, static_cast<uint8_t>((in.U8At(60) * 64 + 127) / 255),
                                      shape.version >= 4 ? in.U16At(64) : kUltC4RateHz);
    const uint32_t loopStart = in.U32At(44), loopEnd = std::min(in.U32At(48), points);
    SetLoop(sample, (flags & kUltLoop) && loopEnd > loopStart + 2, (flags & kUltPingPong) ? 2 : 1, loopStart,
            loopEnd);
    if (!PlaceOneSampleInstrument(player, i, record, sample)) return false;
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

// The orders (FFh ends them), the counts and the pan positions.
void ReadUltSongTable(Player& player, const UltSongShape& shape) {
  Song& song = player.song;
  ReadModule(player, kScratch, kUltOrders + 2);
  const ByteReader table = ScratchReader(player, kUltOrders + 2);
  song.fileChannelCount = static_cast<uint16_t>(table.U8At(kUltOrders) + 1);
  song.storedPatternCount = static_cast<uint16_t>(table.U8At(kUltOrders + 1) + 1);
  song.songLength = 0;
  song.patternCount = 0;
  for (unsigned i = 0; i < kUltOrders && table.U8At(i) != 0xFF; ++i) {
    song.orders[song.songLength++] = table.U8At(i);
    song.patternCount = std::max<uint16_t>(song.patternCount, table.U8At(i) + 1);
  }
  if (song.fileChannelCount > kMaxChannels) return;
  SetLrrlPanning(song);
  if (shape.version < 3) return;
  ReadModule(player, kScratch, song.fileChannelCount);
  const ByteReader pans = ScratchReader(player, song.fileChannelCount);
  for (unsigned c = 0; c < song.fileChannelCount; ++c)
    song.defaultChannelPanning[c] = static_cast<uint8_t>(kPanExplicit + (pans.U8At(c) & 0x0F));
}

// Tracks are stored a channel at a time, each channel's through every stored pattern; the model
// wants rows, so all are unpacked before the first row is stored.
bool LoadUltPatterns(Player& player) {
  Song& song = player.song;
  const unsigned channels = song.fileChannelCount, stored = song.storedPatternCount;
  const unsigned trackRows = stored * kUltRows;
  std::vector<RowCell> cells(size_t{channels} * trackRows);
  const uint32_t tracksAt = player.loader.position;
  TrackStream in(player);
  for (unsigned c = 0; c < channels && !in.Cut(); ++c) {
    for (unsigned row = 0; row < trackRows && !in.Cut();) {
      uint8_t note = in.U8();
      unsigned count = 1;
      if (note == kUltRepeat) {
        count = in.U8();
        note = in.U8();
      }
      const uint8_t sample = in.U8(), effects = in.U8(), parameter2 = in.U8(), parameter1 = in.U8();
      const RowCell cell = ConvertUltCell(note, sample, effects, parameter2, parameter1);
      for (; count > 0 && row < trackRows; --count) cells[size_t{c} * trackRows + row++] = cell;
    }
  }
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned p = 0; p < stored; ++p)
      ExtendTonePortamentos(std::span(cells).subspan(size_t{c} * trackRows + p * kUltRows, kUltRows));
  if (in.Cut()) MarkReadFailure(player);
  SeekModule(player, tracksAt + in.Consumed());
  song.channelCount = 0;
  if (!BeginPatternStore(player)) return false;
  for (unsigned p = 0; p < song.patternCount; ++p) {
    if (p >= stored) {
      song.patterns[p] = FarPointer{};  // named by the orders, not stored: empty rows
      continue;
    }
    if (!StartPattern(player, p)) return false;
    for (unsigned row = 0; row < kUltRows; ++row) {
      for (unsigned c = 0; c < channels; ++c)
        song.rowBuffer[c] = cells[size_t{c} * trackRows + p * kUltRows + row];
      if (!AppendRow(player)) return false;
    }
  }
  FinishPatternStore(player);
  return true;
}

}  // namespace

bool IsUlt(const ByteReader& header, uint16_t headerBytes) {
  static constexpr std::string_view kId = "MAS_UTrack_V00";
  if (headerBytes < kUltText) return false;
  for (size_t i = 0; i < kId.size(); ++i)
    if (header.U8At(i) != static_cast<uint8_t>(kId[i])) return false;
  const unsigned version = UltVersion(header);
  return version >= 1 && version <= 4;
}

void LoadUlt(Player& player, uint16_t) {
  const ByteReader header(player.loader.header);
  Song& song = player.song;
  UltSongShape shape;
  shape.version = UltVersion(header);
  shape.sampleHeaderBytes = shape.version >= 4 ? kUltSampleHeaderBytes : kUltOldSampleHeaderBytes;
  SetAmigaPeriodRules(song);
  song.initialGlobalVolume = 64;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.offsetPastEndStops = 0;
  song.restartOrder = 0;
  song.patternLastRow.fill(kUltRows - 1);
  ClearCardUsage(song);
  SetTitle(song, header, kUltTitle, 28);
  static constexpr std::array<const char*, 5> kTrackerVersions = {"", "1.3", "1.4", "1.5", "1.6"};
  SetVariant(song, kTrackerVersions[shape.version]);
  SeekModule(player, kUltText + kUltTextLineBytes * header.U8At(kUltTextLines));
  ReadModule(player, kScratch, 1);
  song.instrumentCount = ScratchReader(player, 1).U8At(0);
  if (song.instrumentCount > kMaxInstruments) return RefuseBeyondLimits(player);
  ResetCard(player);
  if (!LoadUltInstruments(player, shape)) return;
  ReadUltSongTable(player, shape);
  if (song.fileChannelCount > kMaxChannels) return RefuseBeyondLimits(player);
  if (!LoadUltPatterns(player)) return;
  ResetCard(player);
  LoadSamplesInFileOrder(player, shape.fileBytes, SampleCoding::kSigned);
}

}  // namespace zorvan::player
