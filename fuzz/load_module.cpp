// Feeds arbitrary bytes to the module loader as a file (fuzz_load_it: always as an IT file): whatever they are, the load must end with
// a result code, within the buffers, and a loaded song must hold well-formed packed rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "input_file.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "player/gus/config.h"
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

// The bytes the loader gets: the input as it is, or, for a target built for one format, the input
// with that format's signature over its first bytes, so that every case goes into its loader.
std::vector<uint8_t> ModuleBytes(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
#ifdef ZORVAN_FUZZ_SIGNATURE
  const std::string_view signature = ZORVAN_FUZZ_SIGNATURE;
  if (bytes.size() < signature.size()) bytes.resize(signature.size());
  std::copy(signature.begin(), signature.end(), bytes.begin());
#endif
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = ModuleBytes(data, size);
  const fuzz::InputFile input("zorvan-fuzz", bytes.data(), bytes.size());
  if (!input.Written()) return 0;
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
  return 0;
}
