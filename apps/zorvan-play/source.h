#pragma once

#include <memory>
#include <optional>
#include <string>

#include "card_tone.h"
#include "options.h"
#include "player/module_run.h"
#include "sound/gain_stage.h"

namespace zorvan::play {

// What zorvan-play sounds: a module playing on its own machine, or a test tone on a bare card.
// Either way the frames come from the emulated card.
struct Source {
  std::unique_ptr<player::ModuleRun> run;  // a module
  std::unique_ptr<machine::Machine> bare;  // or a tone
  std::optional<double> seconds;           // how long it plays; nothing = until stopped
  machine::TimeNs startNs = 0;             // virtual time at which playback started
  uint16_t firstOrder = 0;                 // where the subsong playing starts; its clock counts from there
  unsigned subsongCount = 1;
  unsigned subsong = 0;  // which of them plays

  machine::Machine& Machine() { return run ? run->Machine() : *bare; }
  bool Finished() {
    return seconds && Machine().Now() >= startNs + static_cast<machine::TimeNs>(*seconds * 1e9);
  }
};

// Loads and starts `file` at the options' start order (or at their subsong's first order), or programs the tone when the options
// ask for one; nothing, with the reason in `error`, when the module does not load.
std::optional<Source> OpenSource(const PlayOptions& options, const std::string& file, std::string& error);

// The gain stage the options ask for: --gain, else the default for the song's channel count
// (0 dB for a tone).
frontend::GainStage::Settings GainSettings(const PlayOptions& options, Source& source);

}  // namespace zorvan::play
