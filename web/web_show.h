#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"
#include "media/display_render.h"
#include "media/psf_font.h"
#include "web/key_queue.h"
#include "web/page_audio.h"

namespace zorvan::platform {
class Platform;
}
namespace zorvan::intro {
struct Intro;
}

namespace zorvan::web {

struct ShowOptions {
  uint32_t timeOfDaySeconds = 12 * 3600;  // BIOS clock at power-on, 0..86399
  std::string diskDirectory;              // the folder standing for the machine's disk
};

// The intro on one machine, run by a page in slices of virtual time. Whenever the clock reaches
// the target the page set, `wait` is called, and it returns once the page has set a later
// target. In the page, `wait` puts the program's whole stack aside until the next animation
// frame; the page reads the display and the card's sound and hands over keys in between, as a
// window frontend does from a device event.
class WebShow final : public machine::Host, public machine::ScheduledDevice {
 public:
  WebShow(const ShowOptions& options, const frontend::TextFont& font, std::function<void()> wait);
  ~WebShow() override;
  WebShow(const WebShow&) = delete;
  WebShow& operator=(const WebShow&) = delete;

  // The program from its start. It never returns: the program's exit travels up as the
  // machine's ProgramExit, which the page catches and reports through ProgramEnded.
  [[noreturn]] void Run();
  void ProgramEnded(int exitCode);
  void SetTargetNs(machine::TimeNs targetNs) {
    targetNs_ = targetNs;
    machine_->NoteDeviceEvent(targetNs_);  // the machine keeps the time of the next device event
  }

  machine::TimeNs NowNs() const { return machine_->Now(); }
  bool Ended() const { return ended_; }
  int ExitCode() const { return exitCode_; }
  const std::string& Scene() const { return scene_; }

  // What the monitor shows, RGBA bytes row-major, blinking as at `blinkNs`.
  const std::vector<uint8_t>& RenderRgba(machine::TimeNs blinkNs);
  int FrameWidth() const { return frame_.width; }
  int FrameHeight() const { return frame_.height; }
  // The card's sound since the last call, interleaved stereo floats at `rateHz`.
  const std::vector<float>& DrainAudio(double rateHz);
  const std::vector<float>& LastAudio() const { return audio_; }
  // A key made or broken, by its scan code.
  void Key(uint8_t scanCode, bool down) { keys_.Push(down ? scanCode & 0x7F : scanCode | 0x80); }

  bool WaitForInput(machine::Machine& machine) override;
  void SceneStarts(machine::Machine& machine, std::string_view name) override;
  void ErrorOutput(std::string_view text) override;
  machine::TimeNs NextEventNs() const override { return targetNs_; }
  void AdvanceTo(machine::TimeNs now) override;

 private:
  std::unique_ptr<machine::Machine> machine_;
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<intro::Intro> intro_;
  KeyQueue keys_;
  frontend::TextFont font_;
  std::function<void()> wait_;
  machine::TimeNs targetNs_ = 0;
  bool ended_ = false;
  int exitCode_ = 0;
  std::string scene_;
  frontend::DisplayFrame frame_;
  std::vector<uint8_t> rgba_;
  PageAudio pageAudio_;
  std::vector<float> audio_;
};

}  // namespace zorvan::web
