#include <algorithm>
#include <cstring>

#include "player/gus/config.h"
#include "player/loader/it_loader.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// IT song header, offsets from the module's start, little-endian.
constexpr size_t kItTitle = 4;
constexpr size_t kItOrderCount = 32;
constexpr size_t kItInstrumentCount = 34;
constexpr size_t kItSampleCount = 36;
constexpr size_t kItPatternCount = 38;
constexpr size_t kItFormatVersion = 42;
constexpr size_t kItFlags = 44;
constexpr size_t kItSpecial = 46;  // bit 0: a message is attached
constexpr size_t kItMessageLength = 54;
constexpr size_t kItMessageOffset = 56;
constexpr size_t kItGlobalVolume = 48;
constexpr size_t kItSpeed = 50;
constexpr size_t kItTempo = 51;
constexpr size_t kItChannelPans = 64;
constexpr size_t kItChannelVolumes = 128;
constexpr size_t kItTables = 192;  // orders, then instrument, sample and pattern offsets
constexpr uint8_t kItOrderSkip = 254;
constexpr uint8_t kItOrderEnd = 255;
constexpr uint8_t kItChannelOff = 0x80;
constexpr uint8_t kItSurround = 100;

bool WithinLimits(const ByteReader& header) {
  const bool instrumentMode = header.U16At(kItFlags) & kItInstrumentMode;
  const unsigned instruments = header.U16At(kItInstrumentCount);
  const unsigned samples = header.U16At(kItSampleCount);
  return header.U16At(kItOrderCount) <= kMaxOrders && header.U16At(kItPatternCount) <= kMaxPatterns &&
         samples <= kItMaxSamples &&
         (instrumentMode ? instruments <= kMaxInstruments : samples <= kMaxInstruments);
}

// Reads the orders and the three offset tables that follow the fixed header.
void ReadItTables(Player& player, const ByteReader& header, ItTables& tables) {
  const unsigned orders = header.U16At(kItOrderCount);
  const unsigned instruments = header.U16At(kItInstrumentCount);
  const unsigned samples = header.U16At(kItSampleCount);
  const unsigned patterns = header.U16At(kItPatternCount);
  const uint32_t bytes = orders + 4 * (instruments + samples + patterns);
  SeekModule(player, kItTables);
  ReadModule(player, kScratch, static_cast<uint16_t>(bytes));
  ByteReader in = ScratchReader(player, bytes);
  tables.orders.resize(orders);
  for (uint8_t& order : tables.orders) order = in.U8();
  auto offsets = [&in](std::vector<uint32_t>& list, unsigned count) {
    list.resize(count);
    for (uint32_t& offset : list) offset = in.U32();
  };
  offsets(tables.instrumentOffsets, instruments);
  offsets(tables.sampleOffsets, samples);
  offsets(tables.patternOffsets, patterns);
}

void SetItOrders(Song& song, ItTables& tables) {
  song.songLength = 0;
  song.patternCount = 0;
  // A jump names an order as stored: it lands on the first kept order from there on, or past
  // the end.
  std::array<bool, kMaxOrders> kept{};
  for (size_t i = 0; i < tables.orders.size(); ++i) {
    const uint8_t order = tables.orders[i];
    if (order == kItOrderEnd) break;
    if (order == kItOrderSkip) continue;
    kept[i] = true;
    song.orders[song.songLength++] = order;
    song.patternCount = std::max<uint16_t>(song.patternCount, order + 1);
  }
  uint16_t next = song.songLength;
  for (size_t i = kMaxOrders; i-- > 0;) {
    if (kept[i]) --next;
    tables.orderRemap[i] = static_cast<uint8_t>(std::min<uint16_t>(next, 0xFF));
  }
}

// Song channels for the file channels that are on and carry data, in their order, as far as the
// model has channels; with their pans.
void MapItChannels(Song& song, const ByteReader& header, ItTables& tables, uint64_t used) {
  const bool stereo = header.U16At(kItFlags) & kItStereo;
  unsigned next = 0;
  for (unsigned c = 0; c < kItChannels; ++c) {
    tables.channelMap[c] = 0xFF;
    const uint8_t pan = header.U8At(kItChannelPans + c);
    if ((pan & kItChannelOff) || ((used >> c) & 1) == 0 || next >= kMaxChannels) continue;
    tables.channelMap[c] = static_cast<uint8_t>(next);
    song.defaultChannelVolume[next] = std::min<uint8_t>(header.U8At(kItChannelVolumes + c), 64);
    const bool centre = !stereo || pan == kItSurround || pan > 64;
    song.defaultChannelPanning[next] =
        centre ? kPanCentre : static_cast<uint8_t>(kPanExplicit + (pan * 15 + 32) / 64);
    ++next;
  }
  for (unsigned c = next; c < kMaxChannels; ++c) song.defaultChannelPanning[c] = kPanCentre;
  song.fileChannelCount = static_cast<uint16_t>(next);
}

void SetItSongValues(Song& song, const ByteReader& header, const ItTables& tables) {
  song.restartOrder = 0;
  song.maxPeriod = 27392;
  song.minPeriod = 4;
  song.panningEnabled = 1;
  song.fastVolumeSlides = 0;
  // Without compatible Gxx a tone portamento to a note of another sample plays that sample.
  song.compatibleGxx = (tables.flags & kItCompatibleGxx) ? 1 : 0;
  song.portaKeepsSample = song.compatibleGxx;
  song.oldEffects = (tables.flags & kItOldEffects) ? 1 : 0;
  song.tempoMode = 0;
  // With the old effects an offset past the end plays what is there (nothing); without, the
  // offset is not taken.
  song.offsetPastEndStops = song.oldEffects;
  song.linearFrequencies = (tables.flags & kItLinearSlides) ? 1 : 0;
  song.channelVolumes = 1;
  song.keyOffFades = 1;
  ClearCardUsage(song);
  SetTitle(song, header, kItTitle, 26);
  song.patternLastRow.fill(63);
  song.storedPatternCount = static_cast<uint16_t>(tables.patternOffsets.size());
  song.instrumentCount = static_cast<uint16_t>(
      (tables.flags & kItInstrumentMode) ? tables.instrumentOffsets.size() : tables.sampleOffsets.size());
  song.wideGlobalVolume = 1;
  song.columnPortaSteps = 1;
  song.initialGlobalVolume = std::min<uint8_t>(header.U8At(kItGlobalVolume), 128);
  const uint8_t speed = header.U8At(kItSpeed);
  song.initialSpeed = speed == 0 ? 6 : speed;
  const uint8_t tempo = header.U8At(kItTempo);
  song.initialTempo = tempo < 32 ? 125 : tempo;
}

void ReadItMessage(Player& player, const ByteReader& header) {
  const uint16_t length = header.U16At(kItMessageLength);
  if (!(header.U16At(kItSpecial) & 1) || length == 0) return;
  SeekModule(player, header.U32At(kItMessageOffset));
  const uint16_t got = ReadModule(player, kScratch, length);
  const std::span<uint8_t> text = ScratchBytes(player, got);
  std::string& message = player.song.message;
  message.assign(text.begin(), text.end());
  message.resize(std::strlen(message.c_str()));  // it ends at its zero byte
}

}  // namespace

void LoadIt(Player& player, uint16_t headerBytes) {
  const ByteReader header(player.loader.header);
  if (headerBytes < kItTables) MarkReadFailure(player);
  if (headerBytes < kItChannelPans) return;
  if (!WithinLimits(header)) return RefuseBeyondLimits(player);
  ItTables tables;
  tables.flags = header.U16At(kItFlags);
  tables.formatVersion = header.U16At(kItFormatVersion);
  ReadItTables(player, header, tables);
  ReadItMessage(player, header);
  Song& song = player.song;
  SetItSongValues(song, header, tables);
  SetItOrders(song, tables);
  MapItChannels(song, header, tables, ScanItChannels(player, tables));
  if (!LoadItPatterns(player, tables)) return;
  ReadItNewNoteActions(player, tables);
  ResetCard(player);
  std::vector<ItSample> samples;
  ReadItSampleHeaders(player, tables, samples);
  LoadItInstruments(player, tables, samples);
}

}  // namespace zorvan::player
