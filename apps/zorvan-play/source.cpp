#include "source.h"

#include <cstdio>

namespace zorvan::play {

std::optional<Source> OpenSource(const PlayOptions& options) {
  Source source;
  if (options.toneHz > 0) {
    source.bare = std::make_unique<machine::Machine>(options.machine);
    const frontend::CardTone tone = frontend::StartCardTone(*source.bare, options.toneHz);
    std::fprintf(stderr,
                 "tone: %.2f Hz asked, the card plays %.3f Hz (frequency control %u over a %d-sample "
                 "cycle)\n",
                 tone.requestedHz, tone.playedHz, unsigned{tone.frequency}, tone.cycleSamples);
    return source;
  }
  source.run = std::make_unique<player::ModuleRun>(options.machine);
  const player::PlayerError result = source.run->Start(options.file, options.playback);
  if (result != player::PlayerError::kOk) {
    ReportLoadFailure(options.file, static_cast<int>(result));
    return std::nullopt;
  }
  return source;
}

frontend::GainStage::Settings GainSettings(const PlayOptions& options, Source& source) {
  const double defaultDb =
      source.run ? frontend::DefaultGainDb(source.run->PlayerContext().song.channelCount) : 0;
  return {.gainDb = options.gainDb.value_or(defaultDb), .cardClip = options.cardClip};
}

}  // namespace zorvan::play
