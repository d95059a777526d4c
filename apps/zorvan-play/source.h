#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontend/card_tone.h"
#include "frontend/gain_stage.h"
#include "player/module_run.h"
#include "render.h"

namespace zorvan::play {

// What zorvan-play sounds: a module playing on its own machine, or a test tone on a bare card.
// Either way the frames come from the emulated card.
struct Source {
  std::unique_ptr<player::ModuleRun> run;  // a module
  std::unique_ptr<machine::Machine> bare;  // or a tone

  machine::Machine& Machine() { return run ? run->Machine() : *bare; }
};

// Loads and starts the module, or programs the tone; nothing (after reporting why on stderr) when
// the module does not load.
std::optional<Source> OpenSource(const PlayOptions& options);

// The gain stage the options ask for: --gain, else the default for the song's channel count
// (0 dB for a tone).
frontend::GainStage::Settings GainSettings(const PlayOptions& options, Source& source);

}  // namespace zorvan::play
