#include "player/listening_load.h"

#include "player/gus/card_fit.h"
#include "player/gus/card_memory.h"
#include "player/loader/load_module.h"
#include "player/module_run.h"

namespace zorvan::player {

namespace {

// Forgets what the last load found, and the fit unless `keepFit` (in place: the notes are large).
void ForgetLoad(LoadNotes& notes, bool keepFit) {
  notes.fitPlanned = keepFit && notes.fitPlanned;
  notes.inSampleData = false;
  notes.cutOutsideSampleData = false;
  notes.lostInstruments = 0;
  for (auto& instrument : notes.samples) {
    for (SampleNote& note : instrument) {
      SampleNote fresh;
      if (keepFit) {
        fresh.to8Bit = note.to8Bit;
        fresh.halvings = note.halvings;
      }
      note = fresh;
    }
  }
}

PlayerError LoadOnce(machine::Machine& machine, Player& player, const std::string& hostPath, uint8_t useDma,
                     const LoadChoices& choices, bool keepFit) {
  ForgetLoad(player.notes, keepFit);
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
  const PlayerError result = LoadOnce(machine, player, hostPath, useDma, choices, false);
  if (result != PlayerError::kOk || !choices.fitToCard || !AnySampleLeftOut(player.notes)) return result;
  if (!PlanCardFit(player)) return result;
  ReleaseSongStores(player);
  return LoadOnce(machine, player, hostPath, useDma, choices, true);
}

}  // namespace zorvan::player
