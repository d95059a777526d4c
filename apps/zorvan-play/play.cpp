#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ending.h"
#include "hosts/sdl_audio.h"
#include "hosts/stop_signals.h"
#include "info.h"
#include "live_mix.h"
#include "machine/gf1/gf1_card.h"
#include "pattern_view.h"
#include "player/loader/load_module.h"
#include "player/playback.h"
#include "render.h"
#include "song_clock.h"
#include "sound/audio_sink.h"
#include "sound/gain_stage.h"
#include "source.h"
#include "status_display.h"
#include "terminal.h"
#include "terminal_signals.h"

namespace zorvan::play {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
// The machine runs ahead of the speaker by at most this much sound.
constexpr double kQueueTargetSeconds = 0.15;
constexpr double kVolumeStep = 1.25;      // about 2 dB per key
constexpr double kSeparationStep = 0.25;  // of the card's own width

enum class After { kNext, kPrevious, kNextSubsong, kPreviousSubsong, kQuit };

// A key pressed while a song plays: what comes after the song when the key ends it, nothing when
// the song plays on (paused, louder, at another order...). Jumps go from the position `shown`,
// the one the listener hears.
std::optional<After> HandleKey(const std::optional<KeyPress>& key, Source& source, SongClock& clock,
                               FadeOut& fade, LiveState& state, const RawTerminal& terminal,
                               const Heard& shown) {
  if (key == Key::kQuit) return After::kQuit;
  if (key == Key::kNextFile) return After::kNext;
  if (key == Key::kPreviousFile) return After::kPrevious;
  if (key == Key::kNextSubsong && source.run && source.subsong + 1 < source.subsongCount)
    return After::kNextSubsong;
  if (key == Key::kPreviousSubsong && source.subsong > 0) return After::kPreviousSubsong;
  if (key == Key::kPause) state.paused = !state.paused;
  for (const auto& [toggle, view] : {std::pair{Key::kToggleNames, View::kNames},
                                     {Key::kTogglePattern, View::kPattern},
                                     {Key::kToggleInstruments, View::kInstruments},
                                     {Key::kToggleMessage, View::kMessage}}) {
    if (key == toggle) {
      state.view = state.view == view ? View::kMeters : view;
      state.listScroll = 0;
    }
  }
  if (key == Key::kScrollUp) --state.listScroll;
  if (key == Key::kScrollDown) ++state.listScroll;
  if (key == Key::kMuteChannel && source.run) source.run->PlayerContext().mutedChannels ^= 1u << key->channel;
  if (key == Key::kLouder) state.gain = std::min(4.0, state.gain * kVolumeStep);
  if (key == Key::kSofter) state.gain = std::max(0.05, state.gain / kVolumeStep);
  if (key == Key::kWider) state.separation = std::min(2.0, state.separation + kSeparationStep);
  if (key == Key::kNarrower) state.separation = std::max(0.0, state.separation - kSeparationStep);
  if (key == Key::kSeekSeconds) clock.SeekSeconds(source, fade, shown.seconds + key->seconds);
  if (key == Key::kToggleLoop) {
    state.looping = !state.looping;
    clock.SetLooping(source, fade, state.looping);
  }
  const bool pages = state.view == View::kPattern && (key == Key::kNextOrder || key == Key::kPreviousOrder);
  if (pages && source.run) {
    const int perPage = PatternChannelsPerPage(terminal.Size().columns);
    state.firstChannel = std::max(0, state.firstChannel + (key == Key::kNextOrder ? perPage : -perPage));
  } else if (source.run && (key == Key::kNextOrder || key == Key::kPreviousOrder || key == Key::kPageDown ||
                            key == Key::kPageUp)) {
    const bool on = key == Key::kNextOrder || key == Key::kPageDown;
    const int order = static_cast<int>(shown.order) + (on ? 1 : -1);
    if (order >= 0) clock.Seek(source, fade, static_cast<uint16_t>(order));
  }
  return std::nullopt;
}

// Where a live song goes and what it reads its keys from.
struct LiveOutput {
  frontend::SdlAudioOutput& audio;
  LiveMix& mix;
  RawTerminal& terminal;  // the status lines when it is active, else a line on each new order
  TerminalSignals& terminalSignals;
  // One block for the whole playlist, redrawn in place from song to song; the view, the volume
  // and the separation chosen stay.
  StatusDisplay status;
  LiveState state;
};

// The song's positions step by step, so that the display shows the one the speaker plays: the
// machine runs ahead of it by the sound queued.
class HeardPositions {
 public:
  void Add(machine::TimeNs now, const Heard& heard) { history_.emplace_back(now, heard); }
  void Clear() { history_.clear(); }
  // The position at `when`; the ones before it are let go.
  Heard At(machine::TimeNs when) {
    while (history_.size() > 1 && history_[1].first <= when) history_.pop_front();
    return history_.empty() ? Heard{} : history_.front().second;
  }

 private:
  std::deque<std::pair<machine::TimeNs, Heard>> history_;
};

// Where the song stands on the machine now, to be heard once the sound queued has played.
Heard Hearing(Source& source, const SongClock& clock) {
  Heard heard{.seconds = clock.Seconds(source)};
  if (!source.run) return heard;
  const player::Player& player = source.run->PlayerContext();
  heard.order = source.run->SoundingOrder();
  heard.row = source.run->SoundingRow();
  for (unsigned c = 0; c < std::min<unsigned>(player.song.channelCount, heard.levels.size()); ++c)
    heard.levels[c] = ChannelLevel(source.Machine().Card(), player, c);
  return heard;
}

// Redraws the status every tenth step, at once after a resize or a stop; without a terminal,
// a line on each new order.
void ShowStatus(LiveOutput& live, const std::string& file, Source& source, const Heard& heard,
                unsigned& lastOrder, int step) {
  // Looked at without a terminal too, so that a stop sent by hand still stops the program.
  const TerminalEvents events = live.terminalSignals.Poll(live.terminal);
  if (live.terminal.Active()) {
    if (events.resized || events.continued) live.status.Restart();
    if (step % 10 == 0 || events.resized || events.continued)
      live.status.Draw(live.terminal, file, source, heard, live.state);
  } else if (source.run && heard.order != lastOrder) {
    lastOrder = heard.order;
    std::fprintf(stderr, "order %u/%u at %.3f s\n", lastOrder, unsigned{source.run->SongLength()},
                 heard.seconds);
  }
}

// One song of the playlist to its end, or until a key or a signal ends it.
After PlaySong(const PlayOptions& options, const std::string& file, Source& source, LiveOutput& live,
               StopSignals& signals) {
  machine::Machine& machine = source.Machine();
  SongClock clock(options, source);
  frontend::AudioSink* const volumeSink[] = {&live.mix};
  FadeOut fade(source.seconds, std::max(kEndRampSeconds, options.fadeSeconds.value_or(0)), volumeSink);
  fade.MoveTo(clock.Seconds(source), source.seconds);
  frontend::GainStage gain(GainSettings(options, source), live.audio.DeviceRateHz());
  std::vector<int16_t> frames;
  frontend::DrainCard(machine.Card(), frames, {});
  LiveState& state = live.state;
  HeardPositions heard;
  state.paused = false;
  state.listScroll = state.firstChannel = 0;
  state.looping = options.loops == 0;
  Heard shown = Hearing(source, clock);
  unsigned lastOrder = ~0u;
  After after = After::kNext;
  for (int step = 0; !source.Finished(); ++step) {
    if (signals.Poll()) {
      after = After::kQuit;
      break;
    }
    const machine::TimeNs startedNs = source.startNs;
    if (const std::optional<After> ends =
            HandleKey(live.terminal.ReadKey(), source, clock, fade, state, live.terminal, shown)) {
      after = *ends;
      break;
    }
    // A jump moves the song's start: what was queued before it no longer tells where the song is.
    if (source.startNs != startedNs) heard.Clear();
    live.mix.gain = state.gain;
    live.mix.separation = state.separation;
    if (state.paused) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      machine.Advance(kStepNs);
      gain.Drain(machine.Card(), fade);
    }
    heard.Add(machine.Now(), Hearing(source, clock));
    const auto queuedNs = static_cast<machine::TimeNs>(live.audio.QueuedSeconds() * 1e9);
    shown = heard.At(machine.Now() - queuedNs);
    ShowStatus(live, file, source, shown, lastOrder, step);
    while (live.audio.QueuedSeconds() > kQueueTargetSeconds)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (after == After::kNext && source.Finished()) {
    gain.Finish(fade);
    while (live.audio.QueuedSeconds() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // let the end play out
  }
  if (source.run) source.run->Stop();
  return after;
}

}  // namespace

int PlayLive(const PlayOptions& options, StopSignals& signals) {
  std::vector<std::string> playlist = options.files;
  if (options.toneHz > 0) playlist = {std::string()};
  if (options.shuffle) std::shuffle(playlist.begin(), playlist.end(), std::mt19937(std::random_device{}()));
  // Before the sound thread starts, so that it keeps them blocked.
  TerminalSignals terminalSignals;
  frontend::SdlAudioOutput audio;
  if (audio.Open(0.05, 0.5) != frontend::kAudioOk) {
    std::fprintf(stderr,
                 "%s: no sound device: %s\n"
                 "%s: render to a file instead with -o FILE.wav, or choose the sound library's driver "
                 "with SDL_AUDIODRIVER\n",
                 kProgramName, audio.ErrorText().c_str(), kProgramName);
    return 1;
  }
  RawTerminal terminal;
  LiveMix mix(audio);
  LiveOutput live{audio, mix, terminal, terminalSignals, {}, {}};
  if (options.patternView) live.state.view = View::kPattern;
  int failures = 0;
  // Each file plays the subsong asked for; < and > play its others.
  PlayOptions song = options;
  for (size_t index = 0; index < playlist.size();) {
    std::string error;
    std::optional<Source> source = OpenSource(song, playlist[index], error);
    if (!source) {
      std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
      live.status.Leave();  // the next block starts below the message
      ++failures;
      ++index;
      song.subsong = options.subsong;
      continue;
    }
    const After after = PlaySong(song, playlist[index], *source, live, signals);
    if (after == After::kQuit) break;
    if (after == After::kNextSubsong || after == After::kPreviousSubsong) {
      song.subsong += after == After::kNextSubsong ? 1 : -1;
      continue;
    }
    song.subsong = options.subsong;
    if (after == After::kPrevious) {
      index = index > 0 ? index - 1 : 0;
    } else {
      ++index;
    }
  }
  audio.Close();
  if (signals.ExitCode() != 0) return signals.ExitCode();
  return failures > 0 ? 1 : 0;
}

}  // namespace zorvan::play
