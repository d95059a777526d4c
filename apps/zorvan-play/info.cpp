#include "info.h"

#include <memory>
#include <ostream>
#include <string_view>

#include "machine/machine.h"
#include "platform/platform.h"
#include "player/gus/config.h"
#include "player/loader/load_module.h"
#include "player/module_run.h"
#include "player/player.h"

namespace zorvan::play {

namespace {

using player::Player;

std::string_view FormatName(player::ModuleFormat format) {
  switch (format) {
    case player::ModuleFormat::kMod: return "MOD";
    case player::ModuleFormat::kS3m: return "S3M";
    case player::ModuleFormat::kXm: return "XM";
    default: return "none";
  }
}

// The title as printable text: up to its first zero byte, control bytes shown as '.', trailing
// blanks dropped.
std::string PrintableTitle(const player::Song& song) {
  std::string title;
  for (char c : song.title) {
    if (c == '\0') break;
    const auto byte = static_cast<unsigned char>(c);
    title.push_back(byte < 0x20 || byte == 0x7F ? '.' : c);
  }
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

unsigned SampleRecordCount(Player& player) {
  const machine::AddressSpace& memory = player.platform.Memory();
  unsigned count = 0;
  for (unsigned i = 0; i < player.song.instrumentCount; ++i)
    count += player::ReadInstrument(memory, player.song.instruments[i].Linear()).sampleCount;
  return count;
}

void PrintSong(Player& player, std::ostream& out) {
  const player::Song& song = player.song;
  uint32_t cardBytes = 0;
  for (uint32_t used : song.BankUsage) cardBytes += used;
  out << "format: " << FormatName(song.format) << '\n'
      << "title: " << PrintableTitle(song) << '\n'
      << "channels: " << song.channelCount << '\n'
      << "file_channels: " << song.fileChannelCount << '\n'
      << "song_length: " << song.songLength << '\n'
      << "restart: " << song.restartOrder << '\n'
      << "patterns: " << song.patternCount << '\n'
      << "instruments: " << song.instrumentCount << '\n'
      << "samples: " << SampleRecordCount(player) << '\n'
      << "card_bytes: " << cardBytes << '\n'
      << "linear: " << unsigned{song.linearFrequencies} << '\n'
      << "speed: " << unsigned{song.initialSpeed} << '\n'
      << "tempo: " << unsigned{song.initialTempo} << '\n';
}

bool PrintOne(const std::string& file, const machine::MachineConfig& config, std::ostream& out) {
  machine::Machine machine(config);
  platform::Platform platform(machine);
  auto player = std::make_unique<Player>(platform);
  // The card sits where the machine put it, as ULTRASND would say.
  player::SetGusPort(*player, machine.Config().gusPort);
  player::SetGusDma(*player, machine.Config().gusDma);
  player::SetGusIrq(*player, machine.Config().gusIrq);
  const player::PlayerError result = player::LoadHostModule(machine, *player, file, 1);
  out << "file: " << file << '\n' << "result: " << unsigned(result) << '\n';
  if (result != player::PlayerError::kOk) {
    out << "error: " << player::PlayerErrorMessage(result) << '\n';
    return false;
  }
  PrintSong(*player, out);
  player::ReleaseSongStores(*player);
  return true;
}

}  // namespace

int PrintModuleInfo(const std::vector<std::string>& files, const machine::MachineConfig& config,
                    std::ostream& out) {
  bool allLoaded = true;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out << '\n';
    allLoaded = PrintOne(files[i], config, out) && allLoaded;
  }
  return allLoaded ? 0 : 1;
}

}  // namespace zorvan::play
