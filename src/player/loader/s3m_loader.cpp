#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/gus/config.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/loader/row_packer.h"
#include "player/loader/s3m_commands.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// S3M song header, offsets from the module's start, little-endian.
constexpr size_t kS3mOrderCount = 32;
constexpr size_t kS3mInstrumentCount = 34;
constexpr size_t kS3mPatternCount = 36;
constexpr size_t kS3mFlags = 38;
constexpr size_t kS3mTrackerVersion = 40;
constexpr size_t kS3mGlobalVolume = 48;
constexpr size_t kS3mSpeed = 49;
constexpr size_t kS3mTempo = 50;
constexpr size_t kS3mMasterVolume = 51;
constexpr size_t kS3mPanTablePresent = 53;
constexpr size_t kS3mChannelSettings = 64;
constexpr size_t kS3mTables = 96;  // orders, then instrument and pattern parapointers
constexpr uint16_t kS3mAmigaLimits = 0x10;
constexpr uint16_t kS3mFastSlides = 0x40;
// Instrument header fields.
constexpr uint16_t kS3mInstrumentHeaderBytes = 76;
constexpr uint16_t kS3mMaxPackedPattern = 0x3040;
constexpr unsigned kS3mRows = 64;

struct S3mTables {
  unsigned orderCount = 0;
  unsigned instrumentCount = 0;
  unsigned patternCount = 0;
  size_t instrumentPointers = 0;  // offsets in the header buffer
  size_t patternPointers = 0;
  std::array<uint8_t, kMaxChannels> channelMap{};  // file channel -> song channel, FFh none
};

void ReadS3mChannels(Song& song, const ByteReader& header, S3mTables& tables) {
  unsigned next = 0;
  for (unsigned k = 0; k < kMaxChannels; ++k) {
    const uint8_t setting = header.U8At(kS3mChannelSettings + k);
    tables.channelMap[k] = 0xFF;
    if (setting & 0x90) continue;  // disabled, or not a sample channel
    tables.channelMap[k] = static_cast<uint8_t>(next);
    song.defaultChannelPanning[next] =
        song.panningEnabled ? ((setting & 0x08) ? kPanRight : kPanLeft) : kPanCentre;
    ++next;
  }
  song.fileChannelCount = static_cast<uint16_t>(next);
}

void ReadS3mOrders(Song& song, const ByteReader& header, const S3mTables& tables) {
  song.songLength = 0;
  song.patternCount = 0;
  for (unsigned i = 0; i < tables.orderCount; ++i) {
    const uint8_t order = header.U8At(kS3mTables + i);
    if (order == 0xFF) break;
    if (order == 0xFE) continue;
    song.orders[song.songLength++] = order;
    song.patternCount = std::max<uint16_t>(song.patternCount, order + 1);
  }
}

// The tracker that wrote the file and its version, from the created-with word.
void SetS3mVariant(Song& song, uint16_t createdWith) {
  static constexpr const char* kTrackers[] = {
      "", "Scream Tracker", "Imago Orpheus", "Impulse Tracker", "Schism Tracker", "OpenMPT"};
  const unsigned tracker = createdWith >> 12;
  char text[24];
  if (tracker >= 1 && tracker < std::size(kTrackers)) {
    std::snprintf(text, sizeof text, "%s %x.%02x", kTrackers[tracker], (createdWith >> 8) & 0x0Fu,
                  createdWith & 0xFFu);
  } else {
    std::snprintf(text, sizeof text, "tracker %04Xh", unsigned{createdWith});
  }
  SetVariant(song, text);
}

// Reads the song header; false when the file is beyond what the model holds.
bool ReadS3mHeader(Player& player, S3mTables& tables) {
  Song& song = player.song;
  SeekModule(player, 0);
  ReadModuleHeader(player, 0, kS3mTables);
  ByteReader header(player.loader.header);
  tables.orderCount = header.U16At(kS3mOrderCount);
  tables.instrumentCount = header.U16At(kS3mInstrumentCount);
  tables.patternCount = header.U16At(kS3mPatternCount);
  const bool panTable = header.U8At(kS3mPanTablePresent) == 0xFC;
  const size_t tableBytes =
      tables.orderCount + 2 * tables.instrumentCount + 2 * tables.patternCount + (panTable ? 32 : 0);
  if (tables.orderCount > kMaxOrders || tables.instrumentCount > kMaxInstruments ||
      tables.patternCount > kMaxPatterns || kS3mTables + tableBytes > LoaderState::kHeaderBytes)
    return false;

  song.restartOrder = 0;
  song.linearFrequencies = 0;
  song.portaKeepsSample = 0;
  song.offsetPastEndStops = 0;
  song.tempoMode = 1;
  ClearCardUsage(song);
  SetTitle(song, header, 0, 28);
  SetS3mVariant(song, header.U16At(kS3mTrackerVersion));
  song.patternLastRow.fill(kS3mRows - 1);
  song.instrumentCount = static_cast<uint16_t>(tables.instrumentCount);
  song.storedPatternCount = static_cast<uint16_t>(tables.patternCount);
  song.initialGlobalVolume = header.U8At(kS3mGlobalVolume);
  song.initialSpeed = header.U8At(kS3mSpeed);
  const uint8_t tempo = header.U8At(kS3mTempo);
  song.initialTempo = tempo <= 32 ? 127 : tempo;
  song.panningEnabled = header.U8At(kS3mMasterVolume) >> 7;
  ReadS3mChannels(song, header, tables);
  const uint16_t flags = header.U16At(kS3mFlags);
  const bool amiga = flags & kS3mAmigaLimits;
  song.maxPeriod = amiga ? 3424 : 27392;
  song.minPeriod = amiga ? 453 : 4;
  song.fastVolumeSlides = (flags & kS3mFastSlides) || header.U16At(kS3mTrackerVersion) == 0x1300;

  ReadModuleHeader(player, kS3mTables, static_cast<uint16_t>(tableBytes));
  ReadS3mOrders(song, header, tables);
  tables.instrumentPointers = kS3mTables + tables.orderCount;
  tables.patternPointers = tables.instrumentPointers + 2 * tables.instrumentCount;
  if (panTable) {
    const size_t pans = tables.patternPointers + 2 * tables.patternCount;
    for (unsigned k = 0; k < kMaxChannels; ++k) {
      const uint8_t pan = header.U8At(pans + k);
      if (tables.channelMap[k] != 0xFF && (pan & 0x20))
        song.defaultChannelPanning[tables.channelMap[k]] = pan;
    }
  }
  return true;
}

// A sample the model cannot play (16-bit, stereo, data past the first megabyte, 64 KB or more
// unless the rules load such samples) is left out: its instrument keeps no sample and stays silent.
bool S3mSampleSupported(const ByteReader& in, bool longSamples) {
  const uint8_t flags = in.U8At(31);
  return (flags & 0x06) == 0 && in.U8At(13) == 0 && (longSamples || in.U16At(18) == 0);
}

// The S3M command S (its letter - 1), whose high nibble of the parameter names what it does.
constexpr uint8_t kS3mSpecial = 'S' - 'A';

// The rule set the load was asked for (set before the load) decides whether long samples load.
bool LoadsLongSamples(const Player& player) {
  return RulesFor(ModuleFormat::kS3m, player.ruleSet).longSamples;
}

bool LoadS3mInstruments(Player& player, const S3mTables& tables) {
  if (!BeginInstrumentStore(player)) return false;
  const ByteReader pointers(player.loader.header);
  const bool longSamples = LoadsLongSamples(player);
  for (unsigned i = 0; i < tables.instrumentCount; ++i) {
    SeekModule(player, 16u * pointers.U16At(tables.instrumentPointers + 2 * i));
    ReadModuleHeader(player, 0, kS3mInstrumentHeaderBytes);
    const ByteReader in(player.loader.header);
    InstrumentRecord record;
    for (size_t k = 0; k < 28; ++k) record.name[k] = static_cast<char>(in.U8At(48 + k));
    record.sampleCount = (in.U8At(0) == 1 && S3mSampleSupported(in, longSamples)) ? 1 : 0;
    const uint32_t sampleAt = PlaceInstrument(player, i, record, nullptr);
    if (sampleAt == 0) return false;
    if (record.sampleCount == 1) {
      SampleRecord sample;
      sample.panning = 0x80;
      sample.cardStart = 16u * in.U16At(14);  // the data's file offset until the samples load
      // Lengths and loop points are 32-bit fields; the intro's loader reads their low words.
      const auto field = [&](size_t at) { return longSamples ? in.U32At(at) : in.U16At(at); };
      sample.storedLength = field(16);
      sample.loopStart = field(20);
      sample.length = field(24);  // the loop end, for now
      sample.volume = in.U8At(28);
      sample.loopMode = in.U8At(31) & 1;
      sample.periodScale = PeriodScaleFromRate(in.U16At(32));
      WriteSample(player.platform.Memory(), sampleAt, sample);
    }
    FinishInstrument(player, InstrumentStoreBytes(0, record.sampleCount));
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

// Unpacks one pattern from the scratch buffer into packed rows.
bool ConvertS3mPattern(Player& player, ByteReader& data, const S3mTables& tables,
                       std::array<uint8_t, kMaxChannels>& memory) {
  Song& song = player.song;
  // S6x, which the S3M tracker does not have, delays the row as later trackers do where the rules
  // say so; the loader asks the rule set chosen before the load.
  const bool tickDelays = RulesFor(ModuleFormat::kS3m, player.ruleSet).tickDelayCommand;
  for (unsigned row = 0; row < kS3mRows; ++row) {
    // Data that ends early ends the pattern's rows there; the rest stay empty.
    for (uint8_t b = data.U8(); b != 0 && !data.AtEnd(); b = data.U8()) {
      const uint8_t n = tables.channelMap[b & 0x1F];
      const bool keep = n < song.fileChannelCount;
      RowCell scratchCell;
      RowCell& cell = keep ? song.rowBuffer[n] : scratchCell;
      if (b & 0x20) {
        cell.note = data.U8();
        const uint8_t instrument = data.U8();
        cell.instrument = instrument == 0 ? kNoInstrument : static_cast<uint8_t>(instrument - 1);
      }
      if (b & 0x40) cell.volume = data.U8();
      if (b & 0x80) {
        cell.effect = static_cast<uint8_t>((data.U8() - 1) & 0x7F);
        cell.parameter = data.U8();
      }
    }
    for (unsigned n = 0; n < kMaxChannels; ++n) {
      RowCell& cell = song.rowBuffer[n];
      if (cell.parameter != 0) memory[n] = cell.parameter;
      const bool tickDelay = tickDelays && cell.effect == kS3mSpecial && (memory[n] >> 4) == 6;
      ConvertS3mCommand(cell, memory[n]);
      if (tickDelay && (memory[n] & 0x0F) != 0) {
        cell.effect = effect::TickDelay;
        cell.parameter = static_cast<uint8_t>(memory[n] & 0x0F);
      }
    }
    if (!AppendRow(player)) return false;
  }
  return true;
}

bool LoadS3mPatterns(Player& player, const S3mTables& tables) {
  Song& song = player.song;
  song.channelCount = 0;
  std::array<uint8_t, kMaxChannels> memory{};
  if (!BeginPatternStore(player)) return false;
  for (unsigned p = 0; p < tables.patternCount; ++p) {
    const uint16_t pointer = ByteReader(player.loader.header).U16At(tables.patternPointers + 2 * p);
    // Parapointer 0 marks a pattern the file does not store: it plays as empty rows.
    if (pointer == 0) {
      song.patterns[p] = FarPointer{};
      continue;
    }
    SeekModule(player, 16u * pointer);
    ReadModule(player, kScratch, 2);
    const uint16_t packed = ScratchReader(player, 2).U16At(0);
    if (packed > kS3mMaxPackedPattern) {
      song.patterns[p] = FarPointer{};
      continue;
    }
    // The packed length counts its own two bytes: the rows are the rest of it. Read past it, the
    // last pattern of a file would run off the file's end (covered by LastPatternEndsTheFile).
    const uint16_t rows = packed > 2 ? static_cast<uint16_t>(packed - 2) : uint16_t{0};
    ReadModule(player, kScratch, rows);
    if (!StartPattern(player, p)) return false;
    ByteReader data = ScratchReader(player, rows);
    if (!ConvertS3mPattern(player, data, tables, memory)) return false;
  }
  FinishPatternStore(player);
  return true;
}

void LoadS3mSamples(Player& player, const S3mTables& tables) {
  if (tables.instrumentCount == 0) return;
  // The scratch buffer must lie in memory the player holds while data passes through it.
  const StoreBlock hold = BeginStore(player);
  if (hold.segment == 0) return;
  machine::AddressSpace& memory = player.platform.Memory();
  for (unsigned i = 0; i < tables.instrumentCount; ++i) {
    const uint32_t at = player.song.instruments[i].Linear();
    if (ReadInstrument(memory, at).sampleCount == 0) continue;
    const uint32_t sampleAt = SampleRecordAddress(memory, at, 0);
    SampleRecord sample = ReadSample(memory, sampleAt);
    SeekModule(player, sample.cardStart);
    sample.cardStart = 0;
    if (sample.storedLength > 0xFFFF) {  // read and uploaded in pieces
      sample.length = (sample.loopMode == 1 && sample.length <= sample.storedLength) ? sample.length
                                                                                     : sample.storedLength;
      PlaceSample(player, i, 0, sample);
      WriteSample(memory, sampleAt, sample);
      LoadSamplePoints(player, i, sample, sample.storedLength, SampleCoding::kUnsigned);
      continue;
    }
    // What a cut file lacks plays as silence: 80h, in data that are unsigned.
    BeginSampleData(player, i, 0);
    const auto count = static_cast<uint16_t>(sample.storedLength);
    const uint16_t arrived = ReadSampleData(player, kScratch, count);
    EndSampleData(player);
    for (uint8_t& byte : ScratchBytes(player, count).subspan(arrived)) byte = 0x80;
    const uint32_t loopEnd = sample.length;
    sample.length = (sample.loopMode == 1 && loopEnd <= sample.storedLength) ? loopEnd : sample.storedLength;
    const uint32_t played = sample.length;
    PlaceSample(player, i, 0, sample);
    WriteSample(memory, sampleAt, sample);
    const uint32_t points = HalveRate(ScratchBytes(player, played), player.notes.RateHalvings(i, 0), true);
    if (sample.cardStart != kNoCardPlace && points > 0)
      UploadSample(player, sample.cardStart, static_cast<uint16_t>(points), false, true);
  }
  uint16_t segment = hold.segment;
  ReleaseStore(player, segment);
}

}  // namespace

void LoadS3m(Player& player) {
  S3mTables tables;
  if (!ReadS3mHeader(player, tables)) return RefuseBeyondLimits(player);
  if (!LoadS3mInstruments(player, tables)) return;
  if (!LoadS3mPatterns(player, tables)) return;
  ResetCard(player);
  LoadS3mSamples(player, tables);
}

}  // namespace zorvan::player
