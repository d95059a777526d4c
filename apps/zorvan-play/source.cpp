#include "source.h"

#include <cstdio>
#include <filesystem>

#include "ending.h"
#include "load_report.h"
#include "player/loader/player_error.h"

namespace zorvan::play {

namespace {

// Finds the song's subsongs and, for one past the first, starts again at its first order.
bool StartSubsong(const PlayOptions& options, const std::string& file, Source& source, std::string& error) {
  const std::vector<uint16_t> starts =
      player::FindSubsongs(source.run->PlayerContext(), options.playback.useCardTimer);
  source.subsongCount = static_cast<unsigned>(starts.size());
  if (options.subsong == 0) return true;
  if (options.subsong >= starts.size()) {
    error = file + ": no subsong " + std::to_string(options.subsong) + " (the song has " +
            std::to_string(starts.size()) + ", from 0)";
    return false;
  }
  source.firstOrder = starts[options.subsong];
  source.subsong = options.subsong;
  // A fresh machine, loaded as for any other start order.
  source.run = std::make_unique<player::ModuleRun>(options.machine);
  const player::PlayerError result =
      source.run->Start(file, options.playback, source.firstOrder, options.loops, options.load);
  if (result != player::PlayerError::kOk)
    error = file + ": " + std::string(player::PlayerErrorMessage(result));
  return result == player::PlayerError::kOk;
}

}  // namespace

std::optional<Source> OpenSource(const PlayOptions& options, const std::string& file, std::string& error) {
  Source source;
  if (options.toneHz > 0) {
    source.bare = std::make_unique<machine::Machine>(options.machine);
    const CardTone tone = StartCardTone(*source.bare, options.toneHz);
    std::fprintf(stderr,
                 "%s: tone: %.2f Hz asked, the card plays %.3f Hz (frequency control %u over a "
                 "%d-sample cycle)\n",
                 kProgramName, tone.requestedHz, tone.playedHz, unsigned{tone.frequency}, tone.cycleSamples);
    source.seconds = options.seconds.value_or(kToneSeconds);
    return source;
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    error = file + ": is a directory, not a module";
    return std::nullopt;
  }
  source.run = std::make_unique<player::ModuleRun>(options.machine);
  const player::PlayerError result = source.run->Start(
      file, options.playback, static_cast<uint16_t>(options.startOrder), options.loops, options.load);
  if (result != player::PlayerError::kOk) {
    error = file + ": " + std::string(player::PlayerErrorMessage(result));
    return std::nullopt;
  }
  for (const std::string& warning :
       {CutWarning(source.run->PlayerContext()), FitWarning(source.run->PlayerContext())})
    if (!warning.empty()) std::fprintf(stderr, "%s: %s: %s\n", kProgramName, file.c_str(), warning.c_str());
  if (!StartSubsong(options, file, source, error)) return std::nullopt;
  if (options.startOrder >= source.run->SongLength()) {
    error = file + ": no order " + std::to_string(options.startOrder) + " (the song has " +
            std::to_string(source.run->SongLength()) + ")";
    return std::nullopt;
  }
  // Below 3 BPM a tracker's tempo gives the card's timer no tick a second: no row ever starts.
  const player::Player& player = source.run->PlayerContext();
  if (player.gus.TickIncrement == 0) {
    error = file + ": never plays: its tempo of " + std::to_string(player.engine.tempo) +
            " BPM gives the card no ticks";
    return std::nullopt;
  }
  source.seconds = PlaySeconds(options, source.run->Scan());
  source.startNs = source.Machine().Now();
  return source;
}

frontend::GainStage::Settings GainSettings(const PlayOptions& options, Source& source) {
  const double defaultDb =
      source.run ? frontend::DefaultGainDb(source.run->PlayerContext().song.channelCount) : 0;
  return {.gainDb = options.gainDb.value_or(defaultDb), .cardClip = options.cardClip};
}

}  // namespace zorvan::play
