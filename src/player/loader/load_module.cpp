#include "player/loader/load_module.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "player/gus/card_memory.h"
#include "player/loader/loaders.h"
#include "player/loader/module_file.h"
#include "player/player.h"

namespace zorvan::player {

namespace {

bool IsS3m(const ByteReader& header, uint16_t) {
  return header.U8At(44) == 'S' && header.U8At(45) == 'C' && header.U8At(46) == 'R' && header.U8At(47) == 'M';
}

bool IsIt(const ByteReader& header, uint16_t) {
  return header.U8At(0) == 'I' && header.U8At(1) == 'M' && header.U8At(2) == 'P' && header.U8At(3) == 'M';
}

bool IsXm(const ByteReader& header, uint16_t) {
  // The space that follows in XM files is not compared.
  static constexpr std::string_view kId = "Extended Module:";
  for (size_t i = 0; i < kId.size(); ++i)
    if (header.U8At(i) != static_cast<uint8_t>(kId[i])) return false;
  return true;
}

// One format the front knows: how its first bytes look and what loads it. The first entry that
// recognises the header decides.
struct FormatEntry {
  ModuleFormat format;
  bool (*recognise)(const ByteReader& header, uint16_t headerBytes);
  void (*load)(Player& player, uint16_t headerBytes);
};

constexpr FormatEntry kFormats[] = {
    {ModuleFormat::kMod, IsTaggedMod, LoadMod},
    {ModuleFormat::kS3m, IsS3m, [](Player& player, uint16_t) { LoadS3m(player); }},
    {ModuleFormat::kXm, IsXm, LoadXm},
    {ModuleFormat::kIt, IsIt, LoadIt},
    {ModuleFormat::kStm, IsStm, LoadStm},
    {ModuleFormat::kMtm, IsMtm, LoadMtm},
    {ModuleFormat::k669, Is669, Load669},
    {ModuleFormat::kPtm, IsPtm, LoadPtm},
    {ModuleFormat::kUlt, IsUlt, LoadUlt},
    {ModuleFormat::kOkt, IsOkt, LoadOkt},
    {ModuleFormat::kFar, IsFar, LoadFar},
    // Last: a 15-sample MOD has no tag, only sample headers and orders that fit one.
    {ModuleFormat::kMod, IsSoundtrackerMod, LoadMod},
};

void RunFormatLoader(Player& player) {
  LoaderState& loader = player.loader;
  const uint16_t got = ReadModuleStart(player);
  const ByteReader header(loader.header);
  player.song.variant.fill('\0');
  player.song.channelVolumes = 0;  // IT's alone; its loader sets them
  player.song.keyOffFades = 0;
  player.song.compatibleGxx = 0;
  player.song.oldEffects = 0;
  player.song.emptyKeys = {};
  player.song.envelopeCarry = {};
  player.song.envelopeSustainEnd = {};
  player.song.sustainLoops = {};
  player.song.pitchEnvelopes = {};
  player.song.sampleNumbers = {};
  player.song.voiceCount = 0;
  player.song.message.clear();
  for (const FormatEntry& entry : kFormats) {
    if (!entry.recognise(header, got)) continue;
    player.song.format = entry.format;
    entry.load(player, got);
    return;
  }
  loader.result = PlayerError::kUnknownFormat;
}

}  // namespace

std::string_view FormatName(ModuleFormat format) {
  switch (format) {
    case ModuleFormat::kMod:
      return "MOD";
    case ModuleFormat::kS3m:
      return "S3M";
    case ModuleFormat::kXm:
      return "XM";
    case ModuleFormat::kIt:
      return "IT";
    case ModuleFormat::kStm:
      return "STM";
    case ModuleFormat::kMtm:
      return "MTM";
    case ModuleFormat::k669:
      return "669";
    case ModuleFormat::kPtm:
      return "PTM";
    case ModuleFormat::kUlt:
      return "ULT";
    case ModuleFormat::kOkt:
      return "OKT";
    case ModuleFormat::kFar:
      return "FAR";
    default:
      return "none";
  }
}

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
