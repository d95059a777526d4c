#include "player/module_run.h"

#include <filesystem>

#include "player/engine/engine.h"
#include "player/gus/config.h"
#include "player/loader/load_module.h"
#include "player/playback.h"
#include "player/playback_timer.h"

namespace zorvan::player {

PlayerError LoadHostModule(machine::Machine& machine, Player& player, const std::string& hostPath,
                           uint8_t useDma) {
  const std::filesystem::path path(hostPath);
  const std::string name = path.filename().string();
  // DOS would cut the name at a zero byte or its length limit, and read a backslash as a
  // separator: such a name could reach another file. (A drive in it is refused by DOS itself.)
  const bool spelledAsIs = hostPath.find('\0') == std::string::npos && name.size() <= kFileNameLimit &&
                           name.find('\\') == std::string::npos;
  if (!spelledAsIs) return PlayerError::kFileNotFound;
  machine.Files().SetCurrentDirectory(path.parent_path().string());
  return LoadModule(player, name, 0, useDma);
}

void UsePlayRules(Player& player, RuleSet set) {
  player.ruleSet = set;
  player.rules = RulesFor(player.song.format, set);
}

ModuleRun::ModuleRun(machine::MachineConfig config)
    : machine_(std::make_unique<machine::Machine>(std::move(config))) {}

ModuleRun::~ModuleRun() { Stop(); }

PlayerError ModuleRun::Start(const std::string& fileName, const PlaybackSettings& settings,
                             uint16_t startOrder, unsigned passes, const LoadChoices& load) {
  Player& player = *player_;
  SetGusIrq(player, GusIrqFromEnv(player));
  SetGusDma(player, GusDmaFromEnv(player));
  SetGusPort(player, GusPortFromEnv(player));
  player.ruleSet = settings.rules;  // the loader asks it where a format's rules change what loads
  const PlayerError result = LoadForListening(*machine_, player, fileName, 1, load);
  loaded_ = true;
  if (result != PlayerError::kOk) {
    Stop();  // a load that failed half-way may still hold its stores
    return result;
  }
  UsePlayRules(player, settings.rules);
  if (startOrder >= player.song.songLength) startOrder = 0;
  scan_ = ScanSong(player, startOrder, settings.useCardTimer, passes);
  StartPlayback(player, settings.volumeScale, static_cast<uint8_t>(settings.panSeparation),
                settings.useCardTimer);
  PlayFromOrder(player, startOrder);
  player.soundingOrder = startOrder;  // until the first voice pass: nothing sounds before it
  return result;
}

void ModuleRun::Run(machine::TimeNs ns) { machine_->Advance(ns); }

double ModuleRun::TakeFrames(std::vector<int16_t>& out) { return machine_->Card().TakeFrames(out); }

void ModuleRun::Stop() {
  if (!loaded_) return;
  loaded_ = false;
  FreeModule(*player_);
}

uint16_t ModuleRun::Order() const { return PlayingOrder(*player_); }
uint16_t ModuleRun::Row() const { return player_->engine.decodedRow; }
uint16_t ModuleRun::SongLength() const { return player_->song.songLength; }

}  // namespace zorvan::player
