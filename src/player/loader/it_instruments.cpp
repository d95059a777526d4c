#include <algorithm>
#include <array>
#include <vector>

#include "player/loader/it_loader.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

// Instrument header, offsets from its start: the new layout (files of 2.00 and later) and the
// old one. Both have the name at 32 and the note table at 64: 120 pairs of note and sample.
constexpr uint16_t kItInstrumentBytes = 554;
constexpr size_t kName = 32, kNoteTable = 64;
constexpr size_t kNewNoteAction = 17, kNewDuplicateCheck = 18, kNewDuplicateAction = 19;
constexpr size_t kOldNoteAction = 26, kOldDuplicateCheck = 27;
constexpr size_t kNewFadeout = 20, kNewGlobalVolume = 24, kNewPan = 25, kNewVolumeEnvelope = 304,
                 kNewPanEnvelope = 386, kNewPitchEnvelope = 468;
constexpr size_t kOldFlags = 17, kOldLoopStart = 18, kOldLoopEnd = 19, kOldSustainStart = 20,
                 kOldSustainEnd = 21, kOldFadeout = 24, kOldNodes = 504;
constexpr unsigned kItNodes = 25;
// IT envelope flags, and the model's.
constexpr uint8_t kItEnvelopeOn = 0x01, kItEnvelopeLoop = 0x02, kItEnvelopeSustain = 0x04,
                  kItEnvelopeCarry = 0x08, kItEnvelopeFilter = 0x80;
constexpr uint8_t kModelOn = 0x01, kModelSustain = 0x02, kModelLoop = 0x04;

uint8_t ModelEnvelopeFlags(uint8_t flags) {
  return static_cast<uint8_t>(((flags & kItEnvelopeOn) ? kModelOn : 0) |
                              ((flags & kItEnvelopeLoop) ? kModelLoop : 0) |
                              ((flags & kItEnvelopeSustain) ? kModelSustain : 0));
}

struct Envelope {
  uint8_t flags = 0, count = 0, sustain = 0, sustainEnd = 0, loopStart = 0, loopEnd = 0;
  bool carry = false;
  std::array<uint16_t, kEnvelopePoints> x{};
  std::array<uint8_t, kEnvelopePoints> y{};
};

uint8_t PointIndex(uint8_t index) { return std::min<uint8_t>(index, kEnvelopePoints - 1); }

// A new-layout envelope: flags, node count, loop and sustain-loop points, then 25 nodes of a
// value and a 16-bit tick. The model keeps the first 12 nodes and values 0..64 (pans +32).
Envelope ReadNewEnvelope(const ByteReader& in, size_t at, int offset) {
  Envelope e;
  e.flags = ModelEnvelopeFlags(in.U8At(at));
  e.carry = in.U8At(at) & kItEnvelopeCarry;
  e.count = std::min<uint8_t>(in.U8At(at + 1), kEnvelopePoints);
  e.loopStart = PointIndex(in.U8At(at + 2));
  e.loopEnd = PointIndex(in.U8At(at + 3));
  e.sustain = PointIndex(in.U8At(at + 4));
  e.sustainEnd = PointIndex(in.U8At(at + 5));
  for (unsigned k = 0; k < e.count; ++k) {
    const int value = static_cast<int8_t>(in.U8At(at + 6 + 3 * k)) + offset;
    e.y[k] = static_cast<uint8_t>(std::clamp(value, 0, 64));
    e.x[k] = in.U16At(at + 7 + 3 * k);
  }
  return e;
}

// The old layout's volume envelope: its nodes are pairs of tick and value, ended by tick FFh.
Envelope ReadOldEnvelope(const ByteReader& in) {
  Envelope e;
  e.flags = ModelEnvelopeFlags(in.U8At(kOldFlags));
  e.loopStart = PointIndex(in.U8At(kOldLoopStart));
  e.loopEnd = PointIndex(in.U8At(kOldLoopEnd));
  e.sustain = PointIndex(in.U8At(kOldSustainStart));
  e.sustainEnd = PointIndex(in.U8At(kOldSustainEnd));
  for (unsigned k = 0; k < kItNodes && e.count < kEnvelopePoints; ++k) {
    const uint8_t tick = in.U8At(kOldNodes + 2 * k);
    if (tick == 0xFF) break;
    e.x[e.count] = tick;
    e.y[e.count] = std::min<uint8_t>(in.U8At(kOldNodes + 2 * k + 1), 64);
    ++e.count;
  }
  return e;
}

void PutVolumeEnvelope(EnvelopeBlock& block, const Envelope& e) {
  block.volEnvFlags = e.flags;
  block.volEnvPointCount = e.count;
  block.volEnvX = e.x;
  block.volEnvY = e.y;
  block.volEnvSustain = e.sustain;
  block.volEnvLoopStart = e.loopStart;
  block.volEnvLoopEnd = e.loopEnd;
}

void PutPanEnvelope(EnvelopeBlock& block, const Envelope& e) {
  block.panEnvFlags = e.flags;
  block.panEnvPointCount = e.count;
  block.panEnvX = e.x;
  block.panEnvY = e.y;
  block.panEnvSustain = e.sustain;
  block.panEnvLoopStart = e.loopStart;
  block.panEnvLoopEnd = e.loopEnd;
}

// One sample the instrument plays, at one transposition.
struct Slot {
  uint8_t sample = 0;  // 0-based
  int8_t transpose = 0;
};

// The key map from the note table, a byte a key: model key k is IT note k + 12. Each distinct
// pair of sample and transposition gets a slot (at most one a key); a key whose sample is missing
// names none.
std::vector<Slot> BuildKeyMap(const ByteReader& in, size_t sampleCount, EnvelopeBlock& block,
                              std::array<uint8_t, 12>& emptyKeys) {
  emptyKeys.fill(0);
  block.wideKeys = true;
  std::vector<Slot> slots;
  for (unsigned key = 0; key < kKeyMapKeys; ++key) {
    const unsigned note = key + 12;
    const uint8_t target = in.U8At(kNoteTable + 2 * note);
    const uint8_t sample = in.U8At(kNoteTable + 2 * note + 1);
    uint8_t slot = kNoKeySample;
    // A key of sample 0 is empty: its notes are none. One of a sample the file lacks is silent.
    if (sample == 0) emptyKeys[key / 8] = static_cast<uint8_t>(emptyKeys[key / 8] | (1u << (key % 8)));
    if (sample != 0 && sample <= sampleCount && target < 120) {
      const Slot wanted{static_cast<uint8_t>(sample - 1), static_cast<int8_t>(int{target} - int(note))};
      const auto found = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) {
        return s.sample == wanted.sample && s.transpose == wanted.transpose;
      });
      slot = static_cast<uint8_t>(found - slots.begin());
      if (found == slots.end()) slots.push_back(wanted);
    }
    block.wideKeyMap[key] = slot;
  }
  return slots;
}

// Auto-vibrato from the instrument's first sample: IT's sine, ramp down, square, random as the
// model's sine, ramp down, square and (for random) sine; its rate is how fast the depth grows.
void PutAutoVibrato(EnvelopeBlock& block, const ItSample& sample) {
  constexpr std::array<uint8_t, 4> kTypes = {0, 3, 1, 0};
  block.autoVibratoType = kTypes[sample.vibratoType & 3];
  block.autoVibratoDepth = sample.vibratoDepth;
  block.autoVibratoRate = sample.vibratoSpeed;
  block.autoVibratoSweep =
      sample.vibratoRate == 0
          ? 0
          : static_cast<uint8_t>(std::min(255, sample.vibratoDepth * 256 / sample.vibratoRate));
}

bool LoadItInstrument(Player& player, const ItTables& tables, std::vector<ItSample>& samples,
                      unsigned index) {
  SeekModule(player, tables.instrumentOffsets[index]);
  ReadModule(player, kScratch, kItInstrumentBytes);
  const ByteReader in = ScratchReader(player, kItInstrumentBytes);
  const bool newLayout = tables.formatVersion >= 0x200;
  InstrumentRecord record;
  for (size_t k = 0; k < 26; ++k) record.name[k] = static_cast<char>(in.U8At(kName + k));
  EnvelopeBlock block;
  const std::vector<Slot> slots = BuildKeyMap(in, samples.size(), block, player.song.emptyKeys[index]);
  record.sampleCount = static_cast<uint8_t>(slots.size());
  const Envelope volume = newLayout ? ReadNewEnvelope(in, kNewVolumeEnvelope, 0) : ReadOldEnvelope(in);
  const Envelope pan = newLayout ? ReadNewEnvelope(in, kNewPanEnvelope, 32) : Envelope{};
  PutVolumeEnvelope(block, volume);
  if (newLayout) PutPanEnvelope(block, pan);
  // The third envelope bends the pitch, or with its filter bit the filter the card lacks.
  Envelope pitch = newLayout ? ReadNewEnvelope(in, kNewPitchEnvelope, 32) : Envelope{};
  if (in.U8At(kNewPitchEnvelope) & kItEnvelopeFilter) pitch = Envelope{};
  player.song.pitchEnvelopes[index] = {pitch.flags,   pitch.count,      pitch.loopStart, pitch.loopEnd,
                                       pitch.sustain, pitch.sustainEnd, pitch.x,         pitch.y};
  player.song.envelopeCarry[index] =
      static_cast<uint8_t>((volume.carry ? 1 : 0) | (pan.carry ? 2 : 0) | (pitch.carry ? 4 : 0));
  player.song.envelopeSustainEnd[index] = {volume.sustainEnd, pan.sustainEnd};
  // A fade-out step of the new layout is 1/1024 of full volume a tick, of the old one 1/512.
  const uint32_t fadeout = newLayout ? in.U16At(kNewFadeout) * 32u : in.U16At(kOldFadeout) * 64u;
  block.fadeout = static_cast<uint16_t>(std::min<uint32_t>(fadeout, 0x8000));
  if (!slots.empty()) PutAutoVibrato(block, samples[slots[0].sample]);

  // The instrument's pan (bit 7 clear) is every note's; else a sample's own; with neither the
  // channel keeps its pan.
  const uint8_t defaultPan = newLayout ? in.U8At(kNewPan) : 0x80;
  const bool instrumentPan = (defaultPan & 0x80) == 0;
  const bool anySamplePan =
      std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return samples[s.sample].panSet; });
  record.kind = (instrumentPan || anySamplePan) ? kInstrumentKeyMap : kInstrumentKeyMapKeepsPan;
  record.wideKeys = true;
  const uint32_t firstSample = PlaceInstrument(player, index, record, &block);
  if (firstSample == 0) return false;
  const unsigned globalVolume = newLayout ? std::min<uint8_t>(in.U8At(kNewGlobalVolume), 128) : 128;
  for (unsigned s = 0; s < slots.size(); ++s) {
    if (!PlaceItSample(player, samples, slots[s].sample, index, s)) return false;
    player.song.sampleGlobalVolume[index][s] =
        static_cast<uint8_t>(samples[slots[s].sample].globalVolume * globalVolume / 128);
    player.song.sustainLoops[index][s] = samples[slots[s].sample].sustain;
    player.song.sampleNumbers[index][s] = static_cast<uint8_t>(slots[s].sample + 1);
    SampleRecord sample = samples[slots[s].sample].record;
    sample.relativeNote = RelativeNote(slots[s].transpose);
    if (instrumentPan) sample.panning = static_cast<uint8_t>(std::min(255, (defaultPan & 0x7F) * 4));
    WriteSample(player.platform.Memory(), firstSample + kSampleRecordBytes * s, sample);
  }
  FinishInstrument(player, InstrumentStoreBytes(record.kind, record.sampleCount, record.wideKeys));
  return true;
}

// Without instruments each sample is an instrument of its own.
bool PlaceSampleInstruments(Player& player, std::vector<ItSample>& samples) {
  for (unsigned i = 0; i < samples.size(); ++i) {
    if (!PlaceItSample(player, samples, i, i, 0)) return false;
    InstrumentRecord record;
    std::copy_n(samples[i].record.name.begin(), samples[i].record.name.size(), record.name.begin());
    record.sampleCount = 1;
    const uint32_t sampleAt = PlaceInstrument(player, i, record, nullptr);
    if (sampleAt == 0) return false;
    WriteSample(player.platform.Memory(), sampleAt, samples[i].record);
    player.song.sampleGlobalVolume[i][0] = samples[i].globalVolume;
    player.song.sustainLoops[i][0] = samples[i].sustain;
    player.song.sampleNumbers[i][0] = static_cast<uint8_t>(i + 1);
    FinishInstrument(player, InstrumentStoreBytes(record.kind, record.sampleCount));
  }
  return true;
}

}  // namespace

void ReadItNewNoteActions(Player& player, const ItTables& tables) {
  Song& song = player.song;
  song.newNoteAction.fill(0);
  song.duplicateCheck.fill(0);
  song.duplicateAction.fill(0);
  song.voiceCount = 0;
  if (!(tables.flags & kItInstrumentMode)) return;
  bool background = tables.backgroundWanted;
  for (unsigned i = 0; i < tables.instrumentOffsets.size(); ++i) {
    SeekModule(player, tables.instrumentOffsets[i]);
    ReadModule(player, kScratch, kItInstrumentBytes);
    const ByteReader in = ScratchReader(player, kItInstrumentBytes);
    const bool newLayout = tables.formatVersion >= 0x200;
    song.newNoteAction[i] = in.U8At(newLayout ? kNewNoteAction : kOldNoteAction) & 3;
    // The old layout has one switch: duplicate notes are cut.
    song.duplicateCheck[i] =
        newLayout ? in.U8At(kNewDuplicateCheck) & 3 : (in.U8At(kOldDuplicateCheck) ? 1 : 0);
    song.duplicateAction[i] = newLayout ? std::min<uint8_t>(in.U8At(kNewDuplicateAction), 2) : 0;
    background = background || song.newNoteAction[i] != 0;
  }
  if (background)
    song.voiceCount = static_cast<uint8_t>(std::min<unsigned>(2u * song.channelCount, kMaxChannels));
}

bool LoadItInstruments(Player& player, const ItTables& tables, std::vector<ItSample>& samples) {
  if (player.song.instrumentCount == 0) return true;
  if (!BeginInstrumentStore(player)) return false;
  if (tables.flags & kItInstrumentMode) {
    for (unsigned i = 0; i < tables.instrumentOffsets.size(); ++i)
      if (!LoadItInstrument(player, tables, samples, i)) return false;
  } else if (!PlaceSampleInstruments(player, samples)) {
    return false;
  }
  ShrinkStore(player, player.loader.instrumentStore, player.song.instrumentBytes);
  return true;
}

}  // namespace zorvan::player
