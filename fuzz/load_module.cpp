// Feeds arbitrary bytes to the module loader as a file (by the intro's load or the stand-alone
// player's): whatever they are, the load must end with a result code, within the buffers, and a
// loaded song must hold well-formed packed rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "input_file.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "player/gus/config.h"
#include "player/listening_load.h"
#include "player/loader/load_module.h"
#include "player/loader/row_packer.h"
#include "player/module_run.h"
#include "player/player.h"

namespace {

using namespace zorvan;

void CheckSong(player::Player& player) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputFile input("zorvan-fuzz", data, size);
  if (!input.Written()) return 0;
  machine::Machine machine;
  platform::Platform platform(machine);
  auto player = std::make_unique<player::Player>(platform);
  player::SetGusPort(*player, machine.Config().gusPort);
  player::SetGusDma(*player, machine.Config().gusDma);
  player::SetGusIrq(*player, machine.Config().gusIrq);
  // Byte-by-byte uploads cost five port writes a byte; one input in eight takes that path.
  const uint8_t useDma = size % 8 != 0;
  // One input in two takes the stand-alone player's loading step: a cut file may play, and a song
  // bigger than the card is fitted to it (and loaded a second time).
  const player::LoadChoices listening{.playCutFiles = true, .fitToCard = true};
  const player::PlayerError result =
      size % 2 == 0 ? player::LoadForListening(machine, *player, input.Path(), useDma, listening)
                    : player::LoadHostModule(machine, *player, input.Path(), useDma);
  if (result == player::PlayerError::kOk) CheckSong(*player);
  if (machine.Files().OpenCount() != 0) __builtin_trap();
  player::ReleaseSongStores(*player);
  return 0;
}
