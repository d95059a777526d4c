#include "song_clock.h"

#include <algorithm>

#include "player/playback.h"

namespace zorvan::play {
namespace {

unsigned Passes(const PlayOptions& options) { return std::max(options.loops, 1u); }

}  // namespace

SongClock::SongClock(const PlayOptions& options, Source& source) : options_(options) {
  if (!source.run) return;
  const player::SongScan& fromStart = source.run->Scan();
  if (options.startOrder == 0) {
    songSeconds_ = fromStart.SecondsFor(Passes(options));
    return;
  }
  player::Player& player = source.run->PlayerContext();
  songSeconds_ = player::ScanSong(player, 0, options.playback.useCardTimer, Passes(options)).SecondsFor(Passes(options));
  MoveTo(source, fromStart);
}

void SongClock::MoveTo(Source& source, const player::SongScan& fromOrder) {
  const double position = std::max(0.0, songSeconds_ - fromOrder.SecondsFor(Passes(options_)));
  const std::optional<double> left = PlaySeconds(options_, fromOrder);
  source.seconds = left ? std::optional<double>(position + *left) : std::nullopt;
  source.startNs = source.Machine().Now() - static_cast<machine::TimeNs>(position * 1e9);
}

void SongClock::Seek(Source& source, FadeOut& fade, uint16_t order) {
  if (!source.run || order >= source.run->SongLength()) return;
  player::Player& player = source.run->PlayerContext();
  const player::SongScan fromOrder = player::ScanSong(player, order, options_.playback.useCardTimer, Passes(options_));
  player::PlayFromOrder(player, order);
  MoveTo(source, fromOrder);
  fade.MoveTo(Seconds(source), source.seconds);
}

double SongClock::Seconds(Source& source) const {
  return std::max(0.0, static_cast<double>(source.Machine().Now() - source.startNs) / 1e9);
}

}  // namespace zorvan::play
