#include "hosts/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>

namespace zorvan::frontend {

namespace {

constexpr double kShortestQueueSeconds = 0.1;
constexpr double kLongestQueueSeconds = 0.8;
constexpr int64_t kSteadySecondsBeforeShrinking = 10;

}  // namespace

// The few SDL2 calls the sound device needs, looked up when a device is opened: a render never
// plays live, so the player does not map SDL2 and the libraries behind it until then. Every SDL2
// call here goes through this table; one made directly would link SDL2 into the player again.
struct SdlAudioOutput::Api {
  void* library = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
  decltype(&SDL_QueueAudio) queueAudio = nullptr;
  decltype(&SDL_GetQueuedAudioSize) getQueuedAudioSize = nullptr;
  decltype(&SDL_GetError) getError = nullptr;
  decltype(&SDL_WasInit) wasInit = nullptr;
  decltype(&SDL_Quit) quit = nullptr;
  decltype(&SDL_SetHint) setHint = nullptr;

  ~Api() {
    if (library == nullptr) return;
    // SDL2 keeps allocations of its own until SDL_Quit: with no part of it left in use, quit
    // before the library goes.
    if (wasInit != nullptr && quit != nullptr && wasInit(0) == 0) quit();
    dlclose(library);
  }
  template <typename Function>
  bool Find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
  }
  bool Load() {
    library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr && Find(initSubSystem, "SDL_InitSubSystem") &&
           Find(quitSubSystem, "SDL_QuitSubSystem") && Find(openAudioDevice, "SDL_OpenAudioDevice") &&
           Find(closeAudioDevice, "SDL_CloseAudioDevice") && Find(pauseAudioDevice, "SDL_PauseAudioDevice") &&
           Find(queueAudio, "SDL_QueueAudio") && Find(getQueuedAudioSize, "SDL_GetQueuedAudioSize") &&
           Find(getError, "SDL_GetError") && Find(wasInit, "SDL_WasInit") && Find(quit, "SDL_Quit") &&
           Find(setHint, "SDL_SetHint");
  }
};

SdlAudioOutput::SdlAudioOutput() = default;
SdlAudioOutput::~SdlAudioOutput() { Close(); }

int SdlAudioOutput::Open(double leadSeconds, double maxQueuedSeconds) {
  Close();
  if (!api_) {
    auto api = std::make_unique<Api>();
    if (!api->Load()) return kAudioOpenFailed;
    api_ = std::move(api);
  }
  // The program takes its stop signals itself (held during the show, then let through to end it
  // at once); SDL's own handlers would turn them into a quit event nobody waits for. Covered by
  // LeavesTheStopSignalsToTheProgram.
  api_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (api_->initSubSystem(SDL_INIT_AUDIO) != 0) return kAudioOpenFailed;
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  device_ = api_->openAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    api_->quitSubSystem(SDL_INIT_AUDIO);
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
  queueTargetSeconds_ = kShortestQueueSeconds;
  framesSinceTargetChanged_ = 0;
  dry_ = false;
  return kAudioOk;
}

std::string SdlAudioOutput::ErrorText() const {
  if (!api_) return "cannot load libSDL2-2.0.so.0";
  return api_->getError();
}

double SdlAudioOutput::QueuedSeconds() const {
  if (device_ == 0) return 0;
  return double(api_->getQueuedAudioSize(device_)) / (4.0 * deviceRateHz_);
}

void SdlAudioOutput::Write(std::span<const int16_t> frames, double rateHz) {
  if (device_ == 0 || frames.size() < 2) return;
  resampled_.clear();
  if (!stream_.Convert(frames, rateHz, resampled_)) return;
  const int64_t count = static_cast<int64_t>(resampled_.size() / 2);
  // An empty queue while playing means the device has been fed silence since the last frames
  // ran out: one dropout, however long (so once until frames are queued again). It is heard
  // only when the sound that ran out was not silence itself (the card's frames tell).
  const bool ranDry = playing_ && !dry_ && api_->getQueuedAudioSize(device_) == 0;
  if (ranDry) {
    dry_ = true;
    ++(lastQueuedSilent_ ? silentUnderruns_ : underruns_);
  }
  if (count > 0) {
    lastQueuedSilent_ = std::all_of(frames.begin(), frames.end(), [](int16_t s) { return s == 0; });
  }
  AdaptQueueTarget(ranDry, count);
  if (QueuedSeconds() > std::max(maxQueuedSeconds_, 2 * queueTargetSeconds_)) {
    framesDropped_ += count;
    return;
  }
  if (count > 0 && api_->queueAudio(device_, resampled_.data(), static_cast<Uint32>(count * 4)) == 0) {
    framesQueued_ += count;
    dry_ = false;
  }
  if (!playing_ && QueuedSeconds() >= leadSeconds_) {
    api_->pauseAudioDevice(device_, 0);
    playing_ = true;
  }
}

void SdlAudioOutput::AdaptQueueTarget(bool ranDry, int64_t framesQueued) {
  framesSinceTargetChanged_ += framesQueued;
  if (ranDry) {
    queueTargetSeconds_ = std::min(kLongestQueueSeconds, 2 * queueTargetSeconds_);
    framesSinceTargetChanged_ = 0;
  } else if (queueTargetSeconds_ > kShortestQueueSeconds &&
             framesSinceTargetChanged_ >= kSteadySecondsBeforeShrinking * deviceRateHz_) {
    queueTargetSeconds_ = std::max(kShortestQueueSeconds, 0.75 * queueTargetSeconds_);
    framesSinceTargetChanged_ = 0;
  }
}

void SdlAudioOutput::Pause(bool paused) {
  if (device_ != 0 && playing_) api_->pauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::Close() {
  if (device_ == 0) return;
  api_->closeAudioDevice(device_);
  device_ = 0;
  api_->quitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace zorvan::frontend
