#include "video_run.h"

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "hosts/psf_font_file.h"

namespace zorvan::app {

namespace {

constexpr auto kTerminalUpdate = std::chrono::milliseconds(250);
constexpr machine::TimeNs kLogLineEveryNs = 10 * machine::kNsPerSecond;

}  // namespace

std::optional<int> VideoRun::Start(const std::string& path, int framesPerSecond, double expectedSeconds,
                                   machine::Machine& machine, frontend::CardAudio& audio) {
  const std::optional<frontend::VideoContainer> container = frontend::VideoContainerOf(path);
  if (!container) {
    std::cerr << "zorvan: --video: " << path << " is neither .mp4 (H.264 and AAC) nor .mkv (FFV1 and FLAC)\n";
    return 2;
  }
  // The encoders' own statistics would drown the progress line; their errors still show.
  av_log_set_level(AV_LOG_ERROR);
  std::optional<frontend::TextFont> font = frontend::LoadPsfFont(frontend::kDefaultFontPath);
  if (!font) {
    std::cerr << "zorvan: --video: cannot load the console font " << frontend::kDefaultFontPath << '\n';
    return 1;
  }
  std::string error;
  if (!file_.Create(path, error)) {
    std::cerr << "zorvan: --video: cannot write " << path << ": " << error << '\n';
    return 1;
  }
  // The encoder opens the temporary file by its name.
  file_.CloseDescriptor();
  error = encoder_.Open({.path = file_.TemporaryPath(),
                         .name = path,
                         .container = *container,
                         .framesPerSecond = framesPerSecond});
  if (!error.empty()) {
    std::cerr << "zorvan: --video: " << error << '\n';
    return 1;
  }
  path_ = path;
  expectedSeconds_ = expectedSeconds;
  terminal_ = isatty(STDERR_FILENO) != 0;
  wallStart_ = lastShown_ = std::chrono::steady_clock::now();
  recorder_ = std::make_unique<frontend::VideoRecorder>(
      machine, encoder_, *font, framesPerSecond,
      [this](int64_t pictures, machine::TimeNs now) { ShowProgress(pictures, now, false); });
  machine.AddScheduledDevice(*recorder_);
  audio.AddSink(encoder_);
  return std::nullopt;
}

void VideoRun::ShowProgress(int64_t pictures, machine::TimeNs now, bool last) {
  const auto wallNow = std::chrono::steady_clock::now();
  if (!last) {
    if (terminal_ ? wallNow - lastShown_ < kTerminalUpdate : now - lastShownNs_ < kLogLineEveryNs) return;
  }
  lastShown_ = wallNow;
  lastShownNs_ = now;
  const double seconds = static_cast<double>(now) / 1e9;
  const double wallSeconds = std::chrono::duration<double>(wallNow - wallStart_).count();
  const double speed = wallSeconds > 0 ? seconds / wallSeconds : 0;
  std::fprintf(stderr, "%svideo: %6.1f s of ~%.0f s, %lld frames, %.1fx real time%s", terminal_ ? "\r" : "",
               seconds, std::max(expectedSeconds_, seconds), static_cast<long long>(pictures), speed,
               terminal_ && !last ? "" : "\n");
  std::fflush(stderr);
}

bool VideoRun::Finish(machine::Machine& machine) {
  if (!recorder_) return true;
  recorder_->Finish();
  ShowProgress(recorder_->Pictures(), machine.Now(), true);
  std::string error = encoder_.Close();
  if (!error.empty()) {
    file_.Discard();
    std::cerr << "zorvan: --video: " << path_ << ": " << error << '\n';
    return false;
  }
  if (file_.Commit(error)) return true;
  std::cerr << "zorvan: --video: cannot write " << path_ << ": " << error << '\n';
  return false;
}

}  // namespace zorvan::app
