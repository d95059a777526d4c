#pragma once

// One fuzz input through the module loader as a file: whatever the bytes are, the load must end
// with a result code, within the buffers, close its file, and a loaded song must hold well-formed
// packed rows in every pattern its orders reach.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "input_file.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "player/gus/config.h"
#include "player/loader/load_module.h"
#include "player/loader/row_packer.h"
#include "player/module_run.h"
#include "player/player.h"

namespace zorvan::fuzz {

inline void CheckSong(player::Player& player) {
  const player::Song& song = player.song;
  const machine::AddressSpace& memory = player.platform.Memory();
  if (song.channelCount > player::kMaxChannels || song.songLength > player::kMaxOrders) __builtin_trap();
  for (unsigned p = 0; p < song.patternCount && p < player::kMaxPatterns; ++p) {
    if (player::IsNull(song.patterns[p])) continue;
    uint32_t at = song.patterns[p].Linear();
    std::array<player::RowCell, player::kMaxChannels> cells{};
    for (unsigned row = 0; row <= song.patternLastRow[p]; ++row) at = player::DecodePackedRow(memory, at, cells);
  }
}

inline void LoadInput(const char* name, const uint8_t* data, size_t size) {
  const InputFile input(name, data, size);
  if (!input.Written()) return;
  machine::Machine machine;
  platform::Platform platform(machine);
  auto player = std::make_unique<player::Player>(platform);
  player::SetGusPort(*player, machine.Config().gusPort);
  player::SetGusDma(*player, machine.Config().gusDma);
  player::SetGusIrq(*player, machine.Config().gusIrq);
  // Byte-by-byte uploads cost five port writes a byte; one input in eight takes that path.
  const uint8_t useDma = size % 8 != 0;
  const player::PlayerError result = player::LoadHostModule(machine, *player, input.Path(), useDma);
  if (result == player::PlayerError::kOk) CheckSong(*player);
  if (machine.Files().OpenCount() != 0) __builtin_trap();
  player::ReleaseSongStores(*player);
}

}  // namespace zorvan::fuzz
