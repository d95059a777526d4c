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
    if (options.startSeconds > 0) {
      const double reached = player::RunSongTo(source.run->PlayerContext(), source.firstOrder,
                                               options.startSeconds, options.playback.useCardTimer);
      Place(source, nullptr, reached, options.loops > 0 ? std::optional(songSeconds_) : std::nullopt);
    }
    return;
  }
  player::Player& player = source.run->PlayerContext();
  songSeconds_ =
      player::ScanSong(player, 0, options.playback.useCardTimer, Passes(options)).SecondsFor(Passes(options));
  MoveTo(source, nullptr, fromStart);
}

void SongClock::MoveTo(Source& source, FadeOut* fade, const player::SongScan& fromOrder) {
  const double left = fromOrder.SecondsFor(Passes(options_));
  const double position = std::max(0.0, songSeconds_ - left);
  // A song looping (l, or --loops 0) keeps on without an end.
  const bool ends = source.seconds.has_value() && options_.loops > 0;
  Place(source, fade, position, ends ? std::optional(position + left) : std::nullopt);
}

void SongClock::Place(Source& source, FadeOut* fade, double seconds, std::optional<double> end) {
  // The jump stopped the voices: what the card sounds from here is the song's new position.
  player::Player& player = source.run->PlayerContext();
  player.soundingOrder = source.run->Order();
  player.soundingRow = source.run->Row();
  if (options_.seconds)
    end = std::min(end.value_or(seconds + *options_.seconds), seconds + *options_.seconds);
  source.seconds = end;
  source.startNs = source.Machine().Now() - static_cast<machine::TimeNs>(seconds * 1e9);
  if (fade) fade->MoveTo(seconds, end);
}

void SongClock::SeekSeconds(Source& source, FadeOut& fade, double seconds) {
  if (!source.run) return;
  const bool ends = source.seconds.has_value();
  if (ends && options_.loops > 0) seconds = std::min(seconds, songSeconds_);
  const double reached = player::RunSongTo(source.run->PlayerContext(), source.firstOrder, seconds,
                                           options_.playback.useCardTimer);
  Place(source, &fade, reached, ends && options_.loops > 0 ? std::optional(songSeconds_) : std::nullopt);
}

void SongClock::SetLooping(Source& source, FadeOut& fade, bool looping) {
  if (!source.run) return;
  const double now = Seconds(source);
  if (looping) {
    source.seconds.reset();
    fade.MoveTo(now, std::nullopt);
    return;
  }
  // The end of the pass playing now: passes enough to reach past it.
  const player::SongScan first = source.run->Scan();
  const unsigned passes =
      Passes(options_) + static_cast<unsigned>(now / std::max(1.0, first.passSeconds)) + 2;
  const player::SongScan scan = player::ScanSong(source.run->PlayerContext(), source.firstOrder,
                                                 options_.playback.useCardTimer, passes);
  double end = scan.SecondsFor(passes);
  for (const double passEnd : scan.passEndSeconds) {
    if (passEnd > now) {
      end = passEnd;
      break;
    }
  }
  source.seconds = end;
  fade.MoveTo(now, end);
}

void SongClock::Seek(Source& source, FadeOut& fade, uint16_t order) {
  if (!source.run || order >= source.run->SongLength()) return;
  player::Player& player = source.run->PlayerContext();
  const player::SongScan fromOrder =
      player::ScanSong(player, order, options_.playback.useCardTimer, Passes(options_));
  player::PlayFromOrder(player, order);
  MoveTo(source, &fade, fromOrder);
}

double SongClock::Seconds(Source& source) const {
  return std::max(0.0, static_cast<double>(source.Machine().Now() - source.startNs) / 1e9);
}

}  // namespace zorvan::play
