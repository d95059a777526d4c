#include "web/web_show.h"

#include <cstdio>

#include "intro/intro.h"
#include "platform/platform.h"

namespace zorvan::web {

namespace {

machine::MachineConfig MakeConfig(const ShowOptions& options) {
  machine::MachineConfig config;
  config.timeOfDaySeconds = options.timeOfDaySeconds;
  config.currentDirectory = options.diskDirectory;
  return config;
}

}  // namespace

WebShow::WebShow(const ShowOptions& options, const frontend::TextFont& font, std::function<void()> wait)
    : machine_(std::make_unique<machine::Machine>(MakeConfig(options))),
      platform_(std::make_unique<platform::Platform>(*machine_)),
      intro_(std::make_unique<intro::Intro>(*platform_)),
      keys_(*machine_),
      font_(font),
      wait_(std::move(wait)) {
  machine_->AddScheduledDevice(keys_);
  machine_->AddScheduledDevice(*this);
  machine_->SetHost(this);
}

WebShow::~WebShow() { machine_->SetHost(nullptr); }

void WebShow::Run() { intro::IntroMain(*intro_); }

void WebShow::ProgramEnded(int exitCode) {
  ended_ = true;
  exitCode_ = exitCode;
}

void WebShow::AdvanceTo(machine::TimeNs now) {
  while (now >= targetNs_) wait_();
}

bool WebShow::WaitForInput(machine::Machine& machine) {
  // Keys arrive as the clock runs; a millisecond at a time keeps them prompt.
  machine.Advance(machine::kNsPerMs);
  return true;
}

void WebShow::SceneStarts(machine::Machine& machine, std::string_view name) {
  (void)machine;
  scene_ = name;
}

void WebShow::ErrorOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

const std::vector<uint8_t>& WebShow::RenderRgba(machine::TimeNs blinkNs) {
  frontend::RenderDisplay(*machine_, font_, frame_, blinkNs);
  rgba_.resize(frame_.pixels.size() * 4);
  uint8_t* out = rgba_.data();
  for (const uint32_t pixel : frame_.pixels) {
    *out++ = static_cast<uint8_t>(pixel >> 16);
    *out++ = static_cast<uint8_t>(pixel >> 8);
    *out++ = static_cast<uint8_t>(pixel);
    *out++ = 0xFF;
  }
  return rgba_;
}

const std::vector<float>& WebShow::DrainAudio(double rateHz) {
  audio_.clear();
  pageAudio_.Drain(machine_->Card(), rateHz, audio_);
  return audio_;
}

}  // namespace zorvan::web
