#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_sink.h"
#include "sound/stereo_resampler.h"

namespace zorvan::frontend {

// The card heard through SDL2: frames are resampled (libsoxr) to the device's rate and queued
// with SDL_QueueAudio from the caller's thread. No callback ever touches the machine. Playback
// starts once `leadSeconds` are queued; beyond `maxQueuedSeconds` new frames are dropped, so a
// machine running ahead of real time never builds up latency.
//
//   SdlAudioOutput audio;
//   if (audio.Open() == kAudioOk) { ... DrainCard(card, scratch, sinks) each frame ... }
//   audio.QueuedSeconds() tells a pacer how far the sound runs ahead of the speaker, and
//   audio.QueueTargetSeconds() how far it should: 0.1 s, doubled (up to 0.8 s) each time the
//   device ran dry, and back down by a quarter after each 10 s played without a dropout.
class SdlAudioOutput final : public AudioSink {
 public:
  SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  ~SdlAudioOutput() override;

  // Opens the default output device (stereo 16-bit, 48000 Hz or what the device prefers).
  int Open(double leadSeconds = 0.05, double maxQueuedSeconds = 0.5);
  void Write(std::span<const int16_t> frames, double rateHz) override;
  void Close();
  // Stops the device where it is, keeping what is queued, and lets it go on.
  void Pause(bool paused);

  bool IsOpen() const { return device_ != 0; }
  // Whether the device plays (enough was queued to start it).
  bool Playing() const { return playing_; }
  // Why the last Open failed, as SDL2 tells it (or that SDL2 could not be loaded).
  std::string ErrorText() const;
  int DeviceRateHz() const { return deviceRateHz_; }
  double QueuedSeconds() const;
  double QueueTargetSeconds() const { return queueTargetSeconds_; }
  int64_t FramesQueued() const { return framesQueued_; }
  int64_t FramesDropped() const { return framesDropped_; }
  // Times the device ran out of sound after playback started, as seen when frames arrive: heard ones, where the sound that ran out was not silence, and
  // silent ones (a pause in silence is no dropout a listener hears).
  int64_t Underruns() const { return underruns_; }
  int64_t SilentUnderruns() const { return silentUnderruns_; }

 private:
  struct Api;
  std::unique_ptr<Api> api_;
  uint32_t device_ = 0;
  int deviceRateHz_ = 0;
  double leadSeconds_ = 0;
  double maxQueuedSeconds_ = 0;
  bool playing_ = false;
  int64_t framesQueued_ = 0;
  int64_t framesDropped_ = 0;
  int64_t underruns_ = 0;
  int64_t silentUnderruns_ = 0;
  bool lastQueuedSilent_ = true;  // the last frames queued were all zero
  bool dry_ = false;              // the queue ran dry and nothing has been queued since
  double queueTargetSeconds_ = 0;
  int64_t framesSinceTargetChanged_ = 0;
  // After an underrun, a longer queue; after a long stretch without one, a shorter one.
  void AdaptQueueTarget(bool ranDry, int64_t framesQueued);
  FixedRateStream stream_;
  std::vector<int16_t> resampled_;
};

}  // namespace zorvan::frontend
