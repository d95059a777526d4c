#include "player/loader/load_module.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "player/gus/card_memory.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Channels named by the MOD signature at 1080, or 0 when it is none the model can hold.
uint8_t ModChannelsFromSignature(const std::array<uint8_t, LoaderState::kHeaderBytes>& header) {
  const uint8_t* tag = header.data() + 1080;
  if (std::memcmp(tag, "M.K.", 4) == 0 || std::memcmp(tag, "M!K!", 4) == 0 ||
      std::memcmp(tag, "FLT4", 4) == 0)
    return 4;
  if (std::memcmp(tag, "OCTA", 4) == 0) return 8;
  unsigned channels = 0;
  if (std::memcmp(tag + 1, "CHN", 3) == 0 && IsDigit(tag[0])) {
    channels = tag[0] - '0';
  } else if (std::memcmp(tag + 2, "CH", 2) == 0 && IsDigit(tag[0]) && IsDigit(tag[1])) {
    channels = (tag[0] - '0') * 10u + (tag[1] - '0');
  }
  // 0CHN or 99CH name no channel count the model holds: not a MOD of ours.
  return channels >= 1 && channels <= kMaxChannels ? static_cast<uint8_t>(channels) : 0;
}

void RunFormatLoader(Player& player) {
  LoaderState& loader = player.loader;
  const uint16_t got = ReadModuleStart(player);
  const auto& header = loader.header;
  player.song.channelVolumes = 0;  // IT's alone; its loader sets them
  player.song.keyOffFades = 0;
  player.song.voiceCount = 0;
  player.song.message.clear();
  // A MOD cannot be shorter than its header; an S3M or XM may be, and its loader says what of the
  // first bytes it needs (covered by SmallModulesLoadAndCutOnesAreCorrupted).
  if (got == LoaderState::kHeaderBytes) {
    if (const uint8_t channels = ModChannelsFromSignature(header)) {
      player.song.format = ModuleFormat::kMod;
      LoadMod(player, channels);
      return;
    }
  }
  if (std::memcmp(header.data() + 44, "SCRM", 4) == 0) {
    player.song.format = ModuleFormat::kS3m;
    LoadS3m(player);
  } else if (std::memcmp(header.data(), "Extended Module:", 16) == 0) {
    player.song.format = ModuleFormat::kXm;
    LoadXm(player, got);
  } else if (std::memcmp(header.data(), "IMPM", 4) == 0) {
    player.song.format = ModuleFormat::kIt;
    LoadIt(player, got);
  } else {
    loader.result = PlayerError::kUnknownFormat;
  }
}

}  // namespace

void ReleaseSongStores(Player& player) {
  ReleaseStore(player, player.loader.instrumentStore);
  ReleaseStore(player, player.loader.patternStore);
}

PlayerError LoadModule(Player& player, std::string_view fileName, uint32_t offset, uint8_t useDma) {
  // DOS sees the name up to its first zero byte, as a zero-terminated copy would end there.
  std::string name(fileName.substr(0, kFileNameLimit));
  name.resize(std::strlen(name.c_str()));
  player.gus.UseDma = (useDma != 0 && player.gus.Config.dma != 0) ? 1 : 0;

  LoaderState& loader = player.loader;
  loader.moduleStart = offset;
  loader.result = PlayerError::kOk;
  loader.patternStore = 0;  // an earlier song's stores are forgotten, not released
  loader.instrumentStore = 0;
  if (!OpenModuleFile(player, name)) return loader.result;

  RunFormatLoader(player);
  if (loader.result == PlayerError::kFileReadError) {
    loader.result = PlayerError::kCorruptedModule;  // the stores stay held for FreeModule
  } else if (loader.result != PlayerError::kOk) {
    ReleaseSongStores(player);
  }
  CloseModuleFile(player);
  if (loader.result == PlayerError::kOk) FixLoopEnds(player);
  return loader.result;
}

}  // namespace zorvan::player
