#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "frontend/gain_stage.h"
#include "frontend/sdl_audio.h"
#include "player/loader/player_error.h"
#include "player/module_run.h"
#include "render.h"
#include "source.h"

namespace zorvan::play {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
// The machine runs ahead of the speaker by at most this much sound.
constexpr double kQueueTargetSeconds = 0.15;

}  // namespace

int PlayLive(const PlayOptions& options) {
  std::optional<Source> source = OpenSource(options);
  if (!source) return 1;
  machine::Machine& machine = source->Machine();
  frontend::SdlAudioOutput audio;
  if (audio.Open(0.05, 0.5) != frontend::kAudioOk) {
    std::cerr << "no sound device: " << SDL_GetError() << '\n';
    return 1;
  }
  frontend::GainStage gain(GainSettings(options, *source), audio.DeviceRateHz());
  unsigned lastOrder = ~0u;
  const auto totalNs = static_cast<machine::TimeNs>(std::max(0.0, options.seconds) * 1e9);
  for (machine::TimeNs done = 0; done < totalNs; done += kStepNs) {
    machine.Advance(kStepNs);
    gain.Drain(machine.Card(), audio);
    if (source->run && source->run->Order() != lastOrder) {
      lastOrder = source->run->Order();
      std::printf("order %u/%u\n", lastOrder, unsigned{source->run->SongLength()});
      std::fflush(stdout);
    }
    while (audio.QueuedSeconds() > kQueueTargetSeconds) SDL_Delay(5);
  }
  gain.Finish(audio);
  // Let the queued sound play out.
  while (audio.QueuedSeconds() > 0) SDL_Delay(10);
  if (source->run) source->run->Stop();
  audio.Close();
  return 0;
}

}  // namespace zorvan::play
