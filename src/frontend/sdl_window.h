#pragma once

#include <memory>

#include "frontend/display_render.h"
#include "frontend/frontend_host.h"
#include "frontend/psf_font.h"
#include "frontend/real_time_pacer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zorvan::frontend {

// The SDL2 window: a resizable window that shows the display at 4:3 whatever its size, and the
// font the text modes are drawn with.
class SdlDisplay {
 public:
  // A window when SDL finds a real video driver and the font loads; nothing otherwise.
  static std::unique_ptr<SdlDisplay> Open();
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Shows the display; blinking follows `blinkTimeNs`.
  void Present(machine::Machine& machine, machine::TimeNs blinkTimeNs);
  // Handles the window's events: keys go to the machine's keyboard; false once it was closed.
  bool PumpEvents(machine::Machine& machine);
  // After the program ended: the last screen stays until the window is closed or a key is
  // pressed, as it would stay on the monitor when DOS takes over again.
  void HoldLastScreen(machine::Machine& machine);

 private:
  SdlDisplay() = default;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool closed_ = false;
  TextFont font_;
  DisplayFrame frame_;
};

// The window frontend: a frame every 1/70 s of virtual time, with the virtual clock held to the
// wall clock, or to the sound device's clock while the card is heard; closing the window ends the
// program with exit code 0.
class WindowHost final : public FrontendHost, public machine::ScheduledDevice {
 public:
  WindowHost(machine::Machine& machine, HostOptions options, std::ostream& errors,
             SdlDisplay& display);

  // From now on the clock follows the sound device (see RealTimePacer).
  void PaceOn(const SdlAudioOutput& audio) { pacer_.FollowAudio(audio); }

  bool WaitForInput(machine::Machine& machine) override;
  machine::TimeNs NextEventNs() const override { return nextFrameNs_; }
  void AdvanceTo(machine::TimeNs now) override;

 private:

  machine::Machine& machine_;
  SdlDisplay& display_;
  machine::TimeNs nextFrameNs_ = 0;
  RealTimePacer pacer_;
};

// Set-1 scan code of an SDL scancode; 0 for keys the keyboard does not have.
uint8_t ScanCodeOf(int sdlScancode);

}  // namespace zorvan::frontend
