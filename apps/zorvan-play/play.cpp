#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ending.h"
#include "sound/audio_sink.h"
#include "sound/gain_stage.h"
#include "hosts/sdl_audio.h"
#include "info.h"
#include "machine/gf1/gf1_card.h"
#include "player/loader/load_module.h"
#include "player/playback.h"
#include "render.h"
#include "source.h"
#include "hosts/stop_signals.h"
#include "terminal.h"

namespace zorvan::play {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
// The machine runs ahead of the speaker by at most this much sound.
constexpr double kQueueTargetSeconds = 0.15;
constexpr int kBarWidth = 40;
constexpr double kVolumeStep = 1.25;  // about 2 dB per key
constexpr const char* kMeterBars[] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

// The live volume: every sample times `gain`, clipped to 16 bits.
class LiveVolume final : public frontend::AudioSink {
 public:
  explicit LiveVolume(frontend::AudioSink& next) : next_(next) {}
  void Write(std::span<const int16_t> frames, double rateHz) override {
    if (gain == 1.0) return next_.Write(frames, rateHz);
    scaled_.resize(frames.size());
    std::transform(frames.begin(), frames.end(), scaled_.begin(), [this](int16_t s) {
      return static_cast<int16_t>(std::clamp<long>(std::lround(s * gain), -32768, 32767));
    });
    next_.Write(scaled_, rateHz);
  }
  double gain = 1.0;

 private:
  frontend::AudioSink& next_;
  std::vector<int16_t> scaled_;
};

std::string Clock(double seconds) {
  char text[32];
  const int whole = static_cast<int>(seconds);
  std::snprintf(text, sizeof text, "%d:%02d.%d", whole / 60, whole % 60, static_cast<int>(seconds * 10) % 10);
  return text;
}

// The status block, redrawn in place: the cursor goes back up over the lines drawn last time.
class StatusDisplay {
 public:
  void Draw(const std::string& file, Source& source, double elapsed, bool paused, double gain,
            bool names) {
    std::string text;
    if (lines_ > 0) text += "\x1b[" + std::to_string(lines_) + "F";
    lines_ = 0;
    const auto line = [&](const std::string& content) {
      text += content + "\x1b[K\n";
      ++lines_;
    };
    machine::Gf1Card& card = source.Machine().Card();
    char buffer[160];
    line(file);
    if (source.run) {
      player::Player& player = source.run->PlayerContext();
      const player::Song& song = player.song;
      uint32_t cardBytes = 0;
      for (uint32_t used : song.BankUsage) cardBytes += used;
      const std::string_view format = player::FormatName(song.format);
      std::snprintf(buffer, sizeof buffer, "%.28s  %.*s, %u channels, card %.0f Hz, %u KB used",
                    song.title.data(), static_cast<int>(format.size()), format.data(), unsigned{song.channelCount},
                    card.OutputRateHz(), cardBytes / 1024);
      line(buffer);
      const player::EngineState& engine = player.engine;
      const unsigned order = source.run->Order();
      std::snprintf(buffer, sizeof buffer, "order %3u/%-3u pattern %3u row %3u  speed %2u tempo %3u  volume %3.0f%%%s",
                    order, unsigned{song.songLength}, unsigned{song.orders[order % song.orders.size()]},
                    unsigned{source.run->Row()}, unsigned{engine.speed}, unsigned{engine.tempo}, gain * 100,
                    paused ? "  [paused]" : "");
      line(buffer);
    }
    const double total = source.seconds.value_or(0);
    const int filled = total > 0 ? static_cast<int>(std::min(1.0, elapsed / total) * kBarWidth) : 0;
    line(Clock(elapsed) + " / " + (source.seconds ? Clock(total) : std::string("--")) + " [" +
         std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]");
    if (source.run) {
      // One meter per channel from its voice's current volume (bits 11-8 are the octave); a
      // muted channel shows as 'm'.
      player::Player& player = source.run->PlayerContext();
      const unsigned channels = std::min<unsigned>(player.song.channelCount, 32);
      std::string meters;
      for (unsigned c = 0; c < channels; ++c) {
        meters += Meter(card, player, c);
        if (names) line(ChannelLine(source.Machine(), player, c));
      }
      if (!names) line("[" + meters + "]");
    }
    line("space pause  <- -> order  n p file  1-9 0 mute  i names  + - volume  q quit");
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }

 private:
  static std::string Meter(machine::Gf1Card& card, const player::Player& player, unsigned c) {
    if ((player.mutedChannels >> c) & 1) return "m";
    const machine::gf1::Gf1Voice& voice = card.Voice(static_cast<int>(c));
    const int level = voice.Running() ? std::max(0, (voice.volume >> 8) - 7) : 0;  // 0..8
    return kMeterBars[std::min(level, 8)];
  }
  // "NN meter name": the instrument the channel plays, as the file names it.
  static std::string ChannelLine(machine::Machine& machine, const player::Player& player, unsigned c) {
    const player::Channel& channel = player.engine.channels[c];
    std::string name;
    if (channel.instrument < player.song.instrumentCount) {
      const uint32_t at = player.song.instruments[channel.instrument].Linear();
      name = PrintableName(player::ReadInstrument(machine.Memory(), at).name);
    }
    char number[8];
    std::snprintf(number, sizeof number, "%2u ", c + 1);
    return number + Meter(machine.Card(), player, c) + " " + name;
  }

  int lines_ = 0;
};

enum class After { kNext, kPrevious, kQuit };

// What the listener changes while a song plays.
struct LiveState {
  bool paused = false;
  bool names = false;
};

// A key pressed while a song plays: what comes after the song when the key ends it, nothing when
// the song plays on (paused, louder, at another order...).
std::optional<After> HandleKey(const std::optional<KeyPress>& key, Source& source, LiveVolume& volume,
                               LiveState& state) {
  if (key == Key::kQuit) return After::kQuit;
  if (key == Key::kNextFile) return After::kNext;
  if (key == Key::kPreviousFile) return After::kPrevious;
  if (key == Key::kPause) state.paused = !state.paused;
  if (key == Key::kToggleNames) state.names = !state.names;
  if (key == Key::kMuteChannel && source.run) source.run->PlayerContext().mutedChannels ^= 1u << key->channel;
  if (key == Key::kLouder) volume.gain = std::min(4.0, volume.gain * kVolumeStep);
  if (key == Key::kSofter) volume.gain = std::max(0.05, volume.gain / kVolumeStep);
  if (source.run && (key == Key::kNextOrder || key == Key::kPreviousOrder)) {
    const int order = static_cast<int>(source.run->Order()) + (key == Key::kNextOrder ? 1 : -1);
    if (order >= 0) player::PlayFromOrder(source.run->PlayerContext(), static_cast<uint16_t>(order));
  }
  return std::nullopt;
}

// Where a live song goes and what it reads its keys from.
struct LiveOutput {
  frontend::SdlAudioOutput& audio;
  LiveVolume& volume;
  RawTerminal& terminal;
  bool display;  // the status lines on the terminal, else a line on each new order
};

// One song of the playlist to its end, or until a key or a signal ends it.
After PlaySong(const PlayOptions& options, const std::string& file, Source& source, LiveOutput& live,
               StopSignals& signals) {
  machine::Machine& machine = source.Machine();
  frontend::AudioSink* const volumeSink[] = {&live.volume};
  FadeOut fade(source.seconds, std::max(kEndRampSeconds, options.fadeSeconds.value_or(0)), volumeSink);
  frontend::GainStage gain(GainSettings(options, source), live.audio.DeviceRateHz());
  std::vector<int16_t> frames;
  frontend::DrainCard(machine.Card(), frames, {});
  StatusDisplay status;
  LiveState state;
  unsigned lastOrder = ~0u;
  After after = After::kNext;
  for (int step = 0; !source.Finished(); ++step) {
    if (signals.Poll()) {
      after = After::kQuit;
      break;
    }
    if (const std::optional<After> ends = HandleKey(live.terminal.ReadKey(), source, live.volume, state)) {
      after = *ends;
      break;
    }
    if (state.paused) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      --step;
    } else {
      machine.Advance(kStepNs);
      gain.Drain(machine.Card(), fade);
    }
    if (live.display) {
      if (step % 10 == 0) status.Draw(file, source, fade.Seconds(), state.paused, live.volume.gain, state.names);
    } else if (source.run && source.run->Order() != lastOrder) {
      lastOrder = source.run->Order();
      std::fprintf(stderr, "order %u/%u at %.3f s\n", lastOrder, unsigned{source.run->SongLength()},
                   fade.Seconds());
    }
    while (live.audio.QueuedSeconds() > kQueueTargetSeconds) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (after == After::kNext && source.Finished()) {
    gain.Finish(fade);
    while (live.audio.QueuedSeconds() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // let the end play out
  }
  if (source.run) source.run->Stop();
  return after;
}

}  // namespace

int PlayLive(const PlayOptions& options, StopSignals& signals) {
  std::vector<std::string> playlist = options.files;
  if (options.toneHz > 0) playlist = {std::string()};
  if (options.shuffle) std::shuffle(playlist.begin(), playlist.end(), std::mt19937(std::random_device{}()));
  frontend::SdlAudioOutput audio;
  if (audio.Open(0.05, 0.5) != frontend::kAudioOk) {
    std::fprintf(stderr, "%s: no sound device: %s\n", kProgramName, audio.ErrorText().c_str());
    return 1;
  }
  RawTerminal terminal;
  LiveVolume volume(audio);
  LiveOutput live{audio, volume, terminal, terminal.Active() && isatty(STDERR_FILENO) != 0};
  int failures = 0;
  for (size_t index = 0; index < playlist.size();) {
    std::string error;
    std::optional<Source> source = OpenSource(options, playlist[index], error);
    if (!source) {
      std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
      ++failures;
      ++index;
      continue;
    }
    const After after = PlaySong(options, playlist[index], *source, live, signals);
    if (after == After::kQuit) break;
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
