#pragma once

// What each fuzz target does with one input, shared with the regression test that replays the
// inputs kept in tests/player/fuzz_regressions/ under the sanitizers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input_file.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "player/gus/config.h"
#include "player/listening_load.h"
#include "player/loader/load_module.h"
#include "player/loader/player_error.h"
#include "player/loader/row_packer.h"
#include "player/module_run.h"
#include "player/player.h"

namespace zorvan::fuzz {

// A loaded song holds no more channels and orders than the player has room for, and every
// pattern decodes as well-formed packed rows.
inline bool SongIsWellFormed(player::Player& player) {
  const player::Song& song = player.song;
  const machine::AddressSpace& memory = player.platform.Memory();
  if (song.channelCount > player::kMaxChannels || song.songLength > player::kMaxOrders) return false;
  for (unsigned p = 0; p < song.patternCount && p < player::kMaxPatterns; ++p) {
    if (player::IsNull(song.patterns[p])) continue;
    uint32_t at = song.patterns[p].Linear();
    std::array<player::RowCell, player::kMaxChannels> cells{};
    for (unsigned row = 0; row <= song.patternLastRow[p]; ++row)
      at = player::DecodePackedRow(memory, at, cells);
  }
  return true;
}

// The bytes given to the loader as a file (by the intro's load or the stand-alone player's):
// whatever they are, the load ends with a result code, within the buffers, leaves no file open,
// and a loaded song is well formed. False when one of these checks fails (the sanitizers catch
// the rest).
inline bool LoadCase(const uint8_t* data, size_t size) {
  const InputFile input("zorvan-fuzz", data, size);
  if (!input.Written()) return true;
  machine::Machine machine;
  platform::Platform platform(machine);
  auto player = std::make_unique<player::Player>(platform);
  player::SetGusPort(*player, machine.Config().gusPort);
  player::SetGusDma(*player, machine.Config().gusDma);
  player::SetGusIrq(*player, machine.Config().gusIrq);
  // Byte-by-byte uploads cost five port writes a byte; one input in eight takes that path.
  const uint8_t useDma = size % 8 != 0;
  // One input in two takes the stand-alone player's loading step: a cut file may play, and a song
  // bigger than the card is fitted to it (and loaded a second time), by its default tracker rules.
  const player::LoadChoices listening{.playCutFiles = true, .fitToCard = true};
  if (size % 2 == 0) player->ruleSet = player::RuleSet::kTracker;
  const player::PlayerError result =
      size % 2 == 0 ? player::LoadForListening(machine, *player, input.Path(), useDma, listening)
                    : player::LoadHostModule(machine, *player, input.Path(), useDma);
  const bool wellFormed = result != player::PlayerError::kOk || SongIsWellFormed(*player);
  const bool closed = machine.Files().OpenCount() == 0;
  player::ReleaseSongStores(*player);
  return wellFormed && closed;
}

// Two seconds of virtual time hold dozens of rows at a high tempo and a low speed; the frames the
// card renders meanwhile are taken in steps so they never pile up.
inline constexpr machine::TimeNs kPlayNs = 2'000'000'000;
inline constexpr machine::TimeNs kPlayStepNs = 100'000'000;

// The bytes loaded and, when they load, played as a program would: whatever the song holds,
// playback stays within its tables and the card's memory, keeps the machine's time moving and
// leaves no file open.
inline bool PlayCase(const uint8_t* data, size_t size) {
  const InputFile input("zorvan-playfuzz", data, size);
  if (!input.Written()) return true;
  player::ModuleRun run;
  // Every other input plays by the tracker rules, as zorvan-play does by default.
  player::PlaybackSettings settings;
  settings.rules = size % 2 == 0 ? player::RuleSet::kIntro : player::RuleSet::kTracker;
  if (run.Start(input.Path(), settings) == player::PlayerError::kOk) {
    std::vector<int16_t> frames;
    for (machine::TimeNs played = 0; played < kPlayNs; played += kPlayStepNs) {
      run.Run(kPlayStepNs);
      frames.clear();
      while (run.TakeFrames(frames) != 0) frames.clear();
    }
  }
  run.Stop();
  return run.Machine().Files().OpenCount() == 0;
}

}  // namespace zorvan::fuzz
