#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/frontend_host.h"
#include "hosts/real_time_pacer.h"
#include "hosts/window_scaling.h"
#include "media/display_render.h"
#include "media/psf_font.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_KeyboardEvent;
union SDL_Event;

namespace zorvan::frontend {

// The SDL2 window: a resizable window that shows the display at 4:3 whatever its size, scaled
// as asked, and the font the text modes are drawn with. Its own keys never reach the machine:
// Alt+Enter and F11 switch full screen on and off, F12 saves what the display shows as a PNG in
// the working directory, Pause (or Ctrl+F10) stops and restarts the show.
class SdlDisplay {
 public:
  // A window when SDL finds a real video driver and the font loads; nothing otherwise.
  static std::unique_ptr<SdlDisplay> Open(WindowScaling scaling = WindowScaling::kSharp);
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Shows the display; blinking follows `blinkTimeNs`. Only a picture that differs from the one
  // shown is uploaded, scaled and presented (or the same one again when the window needs it
  // redrawn: exposed, resized, switched to or from full screen).
  void Present(machine::Machine& machine, machine::TimeNs blinkTimeNs);
  // Handles the window's events: keys go to the machine's keyboard, the window's own keys act;
  // false once it was closed.
  bool PumpEvents(machine::Machine& machine);
  bool Paused() const { return paused_; }
  void SetTitle(const std::string& title);
  // After the program ended: the last screen stays until the window is closed or a key is
  // pressed, as it would stay on the monitor when DOS takes over again.
  void HoldLastScreen(machine::Machine& machine);

 private:
  SdlDisplay() = default;
  // The window's own keys: true when the key was one of them.
  bool HandleWindowKey(machine::Machine& machine, const SDL_KeyboardEvent& key);
  void SaveScreenshot(machine::Machine& machine);
  // The picture's texture into the window at 4:3, enlarged again only when `changed`.
  void CopyScaled(bool changed);
  // A window event that wants the picture drawn again.
  void NoteWindowEvent(const SDL_Event& event);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;  // the picture by whole factors, for sharp scaling
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  int enlargedWidth_ = 0;
  int enlargedHeight_ = 0;
  WindowScaling scaling_ = WindowScaling::kSharp;
  bool closed_ = false;
  bool paused_ = false;
  bool redraw_ = true;          // the window wants the picture again though it did not change
  std::vector<int> swallowed_;  // scancodes whose press was the window's, so is their release
  TextFont font_;
  DisplayFrame frame_;  // the display as rendered now
  DisplayFrame shown_;  // the picture in the window
};

// The window frontend: a frame every 1/70 s of virtual time, with the virtual clock held to the
// wall clock, or to the sound device's clock while the card is heard; closing the window ends the
// program with exit code 0.
class WindowHost final : public FrontendHost, public machine::ScheduledDevice {
 public:
  WindowHost(machine::Machine& machine, HostOptions options, std::ostream& errors, SdlDisplay& display);

  // From now on the clock follows the sound device (see RealTimePacer), which pauses with the show.
  void PaceOn(SdlAudioOutput& audio) {
    audio_ = &audio;
    pacer_.FollowAudio(audio);
  }

  // Called now and then while the show is paused (the virtual clock stopped); it may end the
  // program by throwing machine::ProgramExit, as a stop signal does.
  void WhilePaused(std::function<void()> check) { whilePaused_ = std::move(check); }

  bool WaitForInput(machine::Machine& machine) override;
  void SceneStarts(machine::Machine& machine, std::string_view name) override;
  machine::TimeNs NextEventNs() const override { return nextFrameNs_; }
  void AdvanceTo(machine::TimeNs now) override;

 private:
  machine::Machine& machine_;
  SdlDisplay& display_;
  machine::TimeNs nextFrameNs_ = 0;
  void WaitWhilePaused(machine::TimeNs now);
  void ShowTitle(machine::TimeNs now);

  RealTimePacer pacer_;
  SdlAudioOutput* audio_ = nullptr;
  std::string scene_;
  machine::TimeNs titleShownNs_ = -machine::kNsPerSecond;
  std::function<void()> whilePaused_;
};

// Set-1 scan code of an SDL scancode; 0 for keys the keyboard does not have.
uint8_t ScanCodeOf(int sdlScancode);

}  // namespace zorvan::frontend
