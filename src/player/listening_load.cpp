#include "player/listening_load.h"

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/loader/load_module.h"
#include "player/module_run.h"

namespace zorvan::player {

namespace {

// Forgets what the last load found, keeping the fit it was asked for.
void ForgetLoad(LoadNotes& notes) {
  LoadNotes fresh;
  fresh.fitPlanned = notes.fitPlanned;
  for (unsigned i = 0; i < kMaxInstruments; ++i) {
    for (unsigned s = 0; s < kMaxSamplesPerInstrument; ++s) {
      fresh.Of(i, s).to8Bit = notes.Of(i, s).to8Bit;
      fresh.Of(i, s).halvings = notes.Of(i, s).halvings;
    }
  }
  notes = fresh;
}

PlayerError LoadOnce(machine::Machine& machine, Player& player, const std::string& hostPath, uint8_t useDma,
                     const LoadChoices& choices) {
  ForgetLoad(player.notes);
  const PlayerError result = LoadHostModule(machine, player, hostPath, useDma);
  const LoadNotes& notes = player.notes;
  // Everything but some sample data arrived: the song model is whole, the rest reads as silence.
  if (result == PlayerError::kCorruptedModule && choices.playCutFiles && !notes.cutOutsideSampleData &&
      MissingSampleBytes(notes) > 0) {
    FixLoopEnds(player);
    return PlayerError::kOk;
  }
  return result;
}

}  // namespace

uint64_t MissingSampleBytes(const LoadNotes& notes) {
  uint64_t missing = 0;
  for (const auto& instrument : notes.samples)
    for (const SampleNote& note : instrument) missing += note.missingBytes;
  return missing;
}

bool AnySampleLeftOut(const LoadNotes& notes) {
  for (const auto& instrument : notes.samples)
    for (const SampleNote& note : instrument)
      if (note.seen && !note.placed) return true;
  return false;
}

PlayerError LoadForListening(machine::Machine& machine, Player& player, const std::string& hostPath,
                             uint8_t useDma, const LoadChoices& choices) {
  player.notes = LoadNotes{};
  const PlayerError result = LoadOnce(machine, player, hostPath, useDma, choices);
  if (result != PlayerError::kOk || !choices.fitToCard || !AnySampleLeftOut(player.notes)) return result;
  if (!PlanCardFit(player)) return result;
  ReleaseSongStores(player);
  return LoadOnce(machine, player, hostPath, useDma, choices);
}

}  // namespace zorvan::player
