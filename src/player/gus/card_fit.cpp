#include "player/gus/card_fit.h"

#include "player/gus/card_memory.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

void ApplyFit(const SampleNote& note, SampleRecord& sample) {
  if (note.to8Bit && sample.is16Bit == 1) ReduceTo8Bit(sample);
  sample.length >>= note.halvings;
  sample.storedLength >>= note.halvings;
  sample.loopStart >>= note.halvings;
}

void Allocate(Player& player, SampleRecord& sample) {
  if (player.song.format == ModuleFormat::kXm || player.song.format == ModuleFormat::kIt) {
    AllocateInBank(player, sample);
  } else {
    AllocateSequential(player, sample);
  }
}

// Places every sample the load met, with its planned fit, on an empty card, in the order the
// loader placed them; true when each gets a place.
bool EverySampleFits(Player& player) {
  Song& song = player.song;
  const auto usage = song.BankUsage;
  song.BankUsage.fill(0);
  bool all = true;
  for (unsigned i = 0; i < kMaxInstruments && all; ++i) {
    for (unsigned s = 0; s < kMaxSamplesPerInstrument && all; ++s) {
      const SampleNote& note = player.notes.Of(i, s);
      if (!note.seen) continue;
      SampleRecord sample;
      sample.length = sample.storedLength = note.length;
      sample.is16Bit = note.wide;
      ApplyFit(note, sample);
      Allocate(player, sample);
      all = HasCardPlace(sample);
    }
  }
  song.BankUsage = usage;
  return all;
}

uint32_t BytesOnCard(const SampleNote& note) {
  const uint32_t bytes = note.wide && note.to8Bit ? note.length / 2 : note.length;
  return bytes >> note.halvings;
}

bool MayHalve(const SampleNote& note) {
  if (note.wide && !note.to8Bit) return false;  // 16-bit data goes to 8 bits first
  if (note.halvings >= kMaxRateHalvings || BytesOnCard(note) < 4) return false;
  // A loop keeps at least two points.
  return note.loopLength == 0 || (note.loopLength >> (note.halvings + 1)) >= 2;
}

// The longest sample `eligible` admits, or nullptr.
template <typename Eligible>
SampleNote* Longest(LoadNotes& notes, Eligible eligible) {
  SampleNote* longest = nullptr;
  for (auto& instrument : notes.samples) {
    for (SampleNote& note : instrument) {
      if (note.seen && eligible(note) && (longest == nullptr || BytesOnCard(note) > BytesOnCard(*longest)))
        longest = &note;
    }
  }
  return longest;
}

}  // namespace

void PlaceSample(Player& player, unsigned instrument, unsigned slot, SampleRecord& sample) {
  SampleNote& note = player.notes.Of(instrument, slot);
  note.seen = 1;
  note.wide = sample.is16Bit == 1 ? 1 : 0;
  note.length = sample.length;
  note.loopLength =
      sample.loopMode != 0 && sample.length > sample.loopStart ? sample.length - sample.loopStart : 0;
  if (player.notes.fitPlanned) ApplyFit(note, sample);
  Allocate(player, sample);
  note.placed = HasCardPlace(sample) ? 1 : 0;
  if (note.wide && sample.is16Bit == 2) note.to8Bit = 1;  // the bank placement reduced it itself
}

uint32_t HalveRate(std::span<uint8_t> points, uint8_t halvings, bool unsignedData) {
  if (halvings == 0) return static_cast<uint32_t>(points.size());
  const size_t group = size_t{1} << halvings;
  const size_t kept = points.size() >> halvings;
  for (size_t k = 0; k < kept; ++k) {
    int sum = 0;
    for (size_t j = 0; j < group; ++j) {
      const uint8_t byte = points[k * group + j];
      sum += unsignedData ? int{byte} : int{static_cast<int8_t>(byte)};
    }
    points[k] = static_cast<uint8_t>((sum + static_cast<int>(group / 2)) >> halvings);
  }
  return static_cast<uint32_t>(kept);
}

bool PlanCardFit(Player& player) {
  LoadNotes& notes = player.notes;
  const bool planned = notes.fitPlanned;
  notes.fitPlanned = true;
  if (EverySampleFits(player)) {
    notes.fitPlanned = planned;
    return false;
  }
  while (!EverySampleFits(player)) {
    SampleNote* note = Longest(notes, [](const SampleNote& n) { return n.wide && !n.to8Bit; });
    if (note == nullptr) break;
    note->to8Bit = 1;
  }
  while (!EverySampleFits(player)) {
    SampleNote* note = Longest(notes, MayHalve);
    if (note == nullptr) break;
    ++note->halvings;
  }
  return true;
}

}  // namespace zorvan::player
