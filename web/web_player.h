#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/zorvan-play/ending.h"
#include "apps/zorvan-play/options.h"
#include "apps/zorvan-play/song_clock.h"
#include "apps/zorvan-play/source.h"
#include "sound/audio_sink.h"
#include "sound/gain_stage.h"

namespace zorvan::web {

// The page plays at this rate: the gain stage has an exact filter to it from every rate the card
// runs at, and the page asks the audio context for it.
inline constexpr double kPlayerRateHz = 44100;

// zorvan-play's options as its command line has them when nothing is given.
play::PlayOptions DefaultPlayOptions();

// Frames handed on by the fade, kept until the page takes them.
class FrameStore final : public frontend::AudioSink {
 public:
  void Write(std::span<const int16_t> frames, double rateHz) override;
  std::vector<int16_t> frames;
};

// zorvan-play's live play for a page: one song at a time on a machine of its own, run in steps
// the page asks for, its card's sum through the gain stage and the end's fade at kPlayerRateHz.
class WebPlayer {
 public:
  WebPlayer() = default;
  WebPlayer(const WebPlayer&) = delete;  // the song's clock holds on to the options
  WebPlayer& operator=(const WebPlayer&) = delete;

  // Loads `path` and starts its subsong `subsong`. On failure the text zorvan-play gives
  // ("NAME: cause") comes back and the song playing, if any, plays on as it was.
  std::string Open(const std::string& path, unsigned subsong);
  bool Loaded() const { return source_.has_value(); }
  // Plays `ns` more of the song (nothing once it has ended); the frames are in Frames() until
  // the next call.
  void Play(machine::TimeNs ns);
  const std::vector<int16_t>& Frames() const { return store_.frames; }
  bool Finished();

  // What stays while the song plays, and what moves, as JSON objects.
  std::string SongJson();
  std::string StatusJson();
  // The pattern `order` plays, a line per row, channels apart by '|'.
  std::string PatternText(unsigned order);

  // The keys of live play.
  void SeekOrder(int order);
  void SeekSeconds(double seconds);
  void SetLooping(bool looping);
  void ToggleMute(unsigned channel);

 private:
  play::PlayOptions options_ = DefaultPlayOptions();
  std::string name_;
  std::optional<play::Source> source_;
  std::unique_ptr<play::SongClock> clock_;
  FrameStore store_;
  std::unique_ptr<play::FadeOut> fade_;
  std::unique_ptr<frontend::GainStage> gain_;
  bool flushed_ = false;
  bool looping_ = false;
};

// zorvan-play -o NAME.wav of `path` with its defaults, into memory: the WAV file's bytes, or
// nothing with zorvan-play's message in `error`. `progress` hears of each step.
std::optional<std::vector<uint8_t>> RenderWav(
    const std::string& path, std::string& error,
    const std::function<void(double seconds, double total)>& progress);

}  // namespace zorvan::web
