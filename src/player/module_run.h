#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/platform.h"
#include "player/listening_load.h"
#include "player/loader/player_error.h"
#include "player/player.h"
#include "player/song_scan.h"

namespace zorvan::player {

// The three bytes a program hands to StartPlayback.
struct PlaybackSettings {
  uint8_t volumeScale = 255;        // 255 = by the song's channel count, else v gives (v + 16) / 64
  int8_t panSeparation = 36;        // default pans sit this far left and right of the centre
  uint8_t useCardTimer = 1;         // 1 = the card's timer drives playback, 0 = the PC timer
  RuleSet rules = RuleSet::kIntro;  // the rules the effects play by (set up after the load)
};

// Makes a loaded song play by the rule set `set` of its format.
void UsePlayRules(Player& player, RuleSet set);

// Loads a module the host names by a path of its own (at offset 0): the machine's current
// directory becomes the file's directory and the loader gets the bare file name, so the path
// reaches the host as it stands and only that name meets the machine's name rules. A name those
// rules would read as another (one holding a backslash or a zero byte) is not found rather than
// standing for another file.
PlayerError LoadHostModule(machine::Machine& machine, Player& player, const std::string& hostPath,
                           uint8_t useDma);

// One module playing on an emulated PC of its own, as a program would run it: the card set up
// from ULTRASND, the module loaded, playback started on the card's timer at order 0. The machine
// then runs in steps of virtual time and the card's output is collected.
class ModuleRun {
 public:
  explicit ModuleRun(machine::MachineConfig config = {});
  ModuleRun(const ModuleRun&) = delete;
  ModuleRun& operator=(const ModuleRun&) = delete;
  ~ModuleRun();

  // Configures the card from ULTRASND, loads the host file `fileName` (LoadHostModule, or the
  // stand-alone player's LoadForListening with what `load` allows) and, when that succeeds, scans
  // `passes` passes of the song and starts playback with `settings` at `startOrder` (an order past
  // the song's end plays order 0).
  PlayerError Start(const std::string& fileName, const PlaybackSettings& settings = {},
                    uint16_t startOrder = 0, unsigned passes = 1, const LoadChoices& load = {});
  // Lets `ns` of virtual time pass while the song plays.
  void Run(machine::TimeNs ns);
  // Moves the card's waiting stereo frames to `out` (appended); returns their rate in Hz, 0 when
  // none were waiting.
  double TakeFrames(std::vector<int16_t>& out);
  // Stops playback and releases the song (also done on destruction).
  void Stop();

  machine::Machine& Machine() { return *machine_; }
  Player& PlayerContext() { return *player_; }
  uint16_t Order() const;  // index of the order playing
  uint16_t Row() const;    // row last decoded
  // The order and row the card sounds: the ones the last voice pass sent (Row() runs 4 ms ahead).
  uint16_t SoundingOrder() const { return player_->soundingOrder; }
  uint16_t SoundingRow() const { return player_->soundingRow; }
  uint16_t SongLength() const;
  // The passes from the start order, found before playback started.
  const SongScan& Scan() const { return scan_; }

 private:
  // The machine is half a megabyte: it lives on the heap so a run can sit on the stack.
  std::unique_ptr<machine::Machine> machine_;
  platform::Platform platform_{*machine_};
  std::unique_ptr<Player> player_ = std::make_unique<Player>(platform_);
  bool loaded_ = false;
  SongScan scan_;
};

}  // namespace zorvan::player
