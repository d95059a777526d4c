#include "frontend/sdl_audio.h"

#include <SDL.h>

#include <algorithm>

namespace zorvan::frontend {

SdlAudioOutput::~SdlAudioOutput() { Close(); }

int SdlAudioOutput::Open(double leadSeconds, double maxQueuedSeconds) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kAudioOpenFailed;
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kAudioOpenFailed;
  }
  deviceRateHz_ = obtained.freq;
  stream_.Restart(deviceRateHz_);
  leadSeconds_ = leadSeconds;
  maxQueuedSeconds_ = maxQueuedSeconds > leadSeconds ? maxQueuedSeconds : leadSeconds * 2;
  playing_ = false;
  framesQueued_ = 0;
  framesDropped_ = 0;
  underruns_ = 0;
  silentUnderruns_ = 0;
  lastQueuedSilent_ = true;
  return kAudioOk;
}

double SdlAudioOutput::QueuedSeconds() const {
  if (device_ == 0) return 0;
  return double(SDL_GetQueuedAudioSize(device_)) / (4.0 * deviceRateHz_);
}

void SdlAudioOutput::Write(std::span<const int16_t> frames, double rateHz) {
  if (device_ == 0 || frames.size() < 2) return;
  resampled_.clear();
  if (!stream_.Convert(frames, rateHz, resampled_)) return;
  const int64_t count = static_cast<int64_t>(resampled_.size() / 2);
  // An empty queue while playing means the device has been fed silence since the last frames
  // ran out: one dropout, however long. It is heard only when the sound that ran out was not
  // silence itself (the card's frames tell).
  if (playing_ && SDL_GetQueuedAudioSize(device_) == 0) ++(lastQueuedSilent_ ? silentUnderruns_ : underruns_);
  if (count > 0) {
    lastQueuedSilent_ = std::all_of(frames.begin(), frames.end(), [](int16_t s) { return s == 0; });
  }
  if (QueuedSeconds() > maxQueuedSeconds_) {
    framesDropped_ += count;
    return;
  }
  if (count > 0 && SDL_QueueAudio(device_, resampled_.data(), static_cast<Uint32>(count * 4)) == 0) {
    framesQueued_ += count;
  }
  if (!playing_ && QueuedSeconds() >= leadSeconds_) {
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
  }
}

void SdlAudioOutput::Pause(bool paused) {
  if (device_ != 0 && playing_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace zorvan::frontend
