#include "hosts/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "hosts/png_writer.h"
#include "hosts/psf_font_file.h"
#include "machine/host.h"

namespace zorvan::frontend {

namespace {

constexpr machine::TimeNs kFrameNs = machine::kNsPerSecond / 70;
// The cursor and blinking characters change every 8 frames at the most.
constexpr machine::TimeNs kBlinkPhaseNs = 8 * kFrameNs;
// The window's title follows the scene and the virtual time this often.
constexpr machine::TimeNs kTitleEveryNs = machine::kNsPerSecond / 4;
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;

struct ScanCodeEntry {
  SDL_Scancode sdl;
  uint8_t code;
};

constexpr ScanCodeEntry kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},           {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},         {SDL_SCANCODE_4, 0x05},           {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},         {SDL_SCANCODE_7, 0x08},           {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},         {SDL_SCANCODE_0, 0x0B},           {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},    {SDL_SCANCODE_BACKSPACE, 0x0E},   {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},         {SDL_SCANCODE_W, 0x11},           {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},         {SDL_SCANCODE_T, 0x14},           {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},         {SDL_SCANCODE_I, 0x17},           {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},         {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},       {SDL_SCANCODE_RCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_S, 0x1F},           {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},         {SDL_SCANCODE_G, 0x22},           {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},         {SDL_SCANCODE_K, 0x25},           {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},  {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},    {SDL_SCANCODE_BACKSLASH, 0x2B},   {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},         {SDL_SCANCODE_C, 0x2E},           {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},         {SDL_SCANCODE_N, 0x31},           {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},     {SDL_SCANCODE_PERIOD, 0x34},      {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_RALT, 0x38},      {SDL_SCANCODE_SPACE, 0x39},       {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},        {SDL_SCANCODE_F2, 0x3C},          {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},        {SDL_SCANCODE_F5, 0x3F},          {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},        {SDL_SCANCODE_F8, 0x42},          {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},       {SDL_SCANCODE_HOME, 0x47},        {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},    {SDL_SCANCODE_LEFT, 0x4B},        {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},       {SDL_SCANCODE_DOWN, 0x50},        {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},    {SDL_SCANCODE_DELETE, 0x53},      {SDL_SCANCODE_KP_ENTER, 0x1C},
};

bool IsRealVideoDriver(const char* name) {
  if (name == nullptr) return false;
  const std::string_view driver(name);
  return driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

// Whether the renderer draws through OpenGL that is itself software (Mesa's llvmpipe and the
// like, as under a virtual display): SDL's own software renderer then does the same work with
// a fraction of the processor time.
bool DrawsWithSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string_view text(reinterpret_cast<const char*>(name));
  return text.find("llvmpipe") != text.npos || text.find("softpipe") != text.npos ||
         text.find("Software Rasterizer") != text.npos || text.find("SWR") != text.npos;
}

}  // namespace

uint8_t ScanCodeOf(int sdlScancode) {
  for (const ScanCodeEntry& entry : kScanCodes) {
    if (entry.sdl == sdlScancode) return entry.code;
  }
  return 0;
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open(WindowScaling scaling) {
  std::optional<TextFont> font = LoadPsfFont(kDefaultFontPath);
  if (!font) return nullptr;
  // Without a Wayland socket named, asking Wayland only makes its library complain on stderr
  // before SDL moves on; an SDL_VIDEODRIVER of the user's still wins.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,kmsdrm", SDL_HINT_DEFAULT);
  }
  // The program takes its stop signals itself (held during the show, then let through to end it
  // at once); SDL's own handlers would turn them into a quit event nobody waits for.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  if (!IsRealVideoDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<SdlDisplay> display(new SdlDisplay());
  display->font_ = *font;
  display->scaling_ = scaling;
  display->window_ = SDL_CreateWindow("zorvan", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                                      kWindowHeight, SDL_WINDOW_RESIZABLE);
  if (display->window_ != nullptr) display->renderer_ = SDL_CreateRenderer(display->window_, -1, 0);
  if (display->renderer_ == nullptr) return nullptr;  // the destructor cleans up
  // A renderer the user named stays, whatever it is.
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if ((chosen == nullptr || *chosen == '\0') && DrawsWithSoftwareGl(display->renderer_)) {
    SDL_DestroyRenderer(display->renderer_);
    // The window's surface straight to the display, not through that OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    display->renderer_ = SDL_CreateRenderer(display->window_, -1, SDL_RENDERER_SOFTWARE);
    if (display->renderer_ == nullptr) return nullptr;
  }
  return display;
}

SdlDisplay::~SdlDisplay() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDisplay::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

// The picture into its 4:3 place: for sharp scaling first enlarged by whole factors without
// filtering, then filtered down the rest of the way, so pixels stay crisp and even. The
// enlargement is kept: a picture drawn again only for the window is filtered down alone.
void SdlDisplay::CopyScaled(bool changed) {
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PicturePlacement place =
      PlacePicture(scaling_, textureWidth_, textureHeight_, outputWidth, outputHeight);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  const bool enlarge = scaling_ == WindowScaling::kSharp && (place.factorX > 1 || place.factorY > 1);
  SDL_SetTextureScaleMode(
      texture_, scaling_ == WindowScaling::kInteger || enlarge ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  if (!enlarge) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    return;
  }
  const int width = textureWidth_ * place.factorX;
  const int height = textureHeight_ * place.factorY;
  if (enlarged_ == nullptr || enlargedWidth_ != width || enlargedHeight_ != height) {
    if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
    enlargedWidth_ = width;
    enlargedHeight_ = height;
    if (enlarged_ != nullptr) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    changed = true;
  }
  if (changed) {
    if (enlarged_ == nullptr || SDL_SetRenderTarget(renderer_, enlarged_) != 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);  // no render targets: nearest alone
      return;
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_RenderCopy(renderer_, enlarged_, nullptr, &target);
}

void SdlDisplay::Present(machine::Machine& machine, machine::TimeNs blinkTimeNs) {
  RenderDisplay(machine, font_, frame_, blinkTimeNs);
  const bool changed = frame_.width != shown_.width || frame_.height != shown_.height ||
                       frame_.pixels != shown_.pixels || texture_ == nullptr;
  if (!changed && !redraw_) return;
  if (changed) std::swap(frame_, shown_);
  if (texture_ == nullptr || textureWidth_ != shown_.width || textureHeight_ != shown_.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                 shown_.height);
    textureWidth_ = shown_.width;
    textureHeight_ = shown_.height;
    if (texture_ == nullptr) return;
  }
  if (changed) SDL_UpdateTexture(texture_, nullptr, shown_.pixels.data(), shown_.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  CopyScaled(changed);
  SDL_RenderPresent(renderer_);
  redraw_ = false;
}

void SdlDisplay::NoteWindowEvent(const SDL_Event& event) {
  // Render targets lost with the device lose the enlargement too.
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
    shown_ = {};
    redraw_ = true;
  }
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      redraw_ = true;
      break;
    default:
      break;
  }
}

// The first free zorvan-NNNN.png in the working directory, the same picture --frames writes.
void SdlDisplay::SaveScreenshot(machine::Machine& machine) {
  RenderDisplay(machine, font_, frame_, machine.Now());
  for (int number = 1; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "zorvan-%04d.png", number);
    std::error_code error;
    if (std::filesystem::exists(name, error) || error) continue;
    if (WritePng(name, ToRgbImage(frame_))) {
      std::cerr << "zorvan: screenshot " << name << '\n';
    } else {
      std::cerr << "zorvan: cannot write screenshot " << name << '\n';
    }
    return;
  }
}

bool SdlDisplay::HandleWindowKey(machine::Machine& machine, const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (key.type == SDL_KEYUP) {
    const auto swallowed = std::find(swallowed_.begin(), swallowed_.end(), code);
    if (swallowed == swallowed_.end()) return false;
    swallowed_.erase(swallowed);
    return true;
  }
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  if (code == SDL_SCANCODE_F11 || (alt && enter)) {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (code == SDL_SCANCODE_F12) {
    SaveScreenshot(machine);
  } else if (code == SDL_SCANCODE_PAUSE || (ctrl && code == SDL_SCANCODE_F10)) {
    paused_ = !paused_;
  } else {
    return false;
  }
  if (key.repeat == 0) swallowed_.push_back(code);
  return true;
}

bool SdlDisplay::PumpEvents(machine::Machine& machine) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        return false;
      case SDL_WINDOWEVENT:
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        NoteWindowEvent(event);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (HandleWindowKey(machine, event.key) || event.key.repeat != 0) break;
        if (const uint8_t code = ScanCodeOf(event.key.keysym.scancode)) {
          if (event.type == SDL_KEYDOWN) {
            machine.Keyboard().PressKey(code);
          } else {
            machine.Keyboard().ReleaseKey(code);
          }
        }
        break;
      default:
        break;
    }
  }
  return true;
}

void SdlDisplay::HoldLastScreen(machine::Machine& machine) {
  // The cursor keeps blinking on the wall clock while the screen stays: the picture can change
  // only where a blink phase (8 frames) does, and the window sleeps until then or an event.
  const auto start = std::chrono::steady_clock::now();
  while (!closed_) {
    const machine::TimeNs blinkNs = machine.Now() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        std::chrono::steady_clock::now() - start)
                                                        .count();
    Present(machine, blinkNs);
    const machine::TimeNs untilNextPhase = kBlinkPhaseNs - blinkNs % kBlinkPhaseNs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(untilNextPhase / machine::kNsPerMs) + 1) == 0) continue;
    do {
      if (event.type == SDL_QUIT) {
        closed_ = true;
        return;
      }
      NoteWindowEvent(event);
      if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) continue;
      if (HandleWindowKey(machine, event.key)) continue;
      if (event.type == SDL_KEYDOWN && event.key.repeat == 0) return;
    } while (SDL_PollEvent(&event) != 0);
  }
}

WindowHost::WindowHost(machine::Machine& machine, HostOptions options, std::ostream& errors,
                       SdlDisplay& display)
    : FrontendHost(machine, std::move(options), errors),
      machine_(machine),
      display_(display),
      nextFrameNs_(machine.Now()),
      pacer_(machine.Now()) {
  machine.AddScheduledDevice(*this);
}

bool WindowHost::WaitForInput(machine::Machine& machine) {
  // Frames and keys arrive as the clock runs; a millisecond at a time keeps keys prompt.
  machine.Advance(machine::kNsPerMs);
  return true;
}

void WindowHost::SceneStarts(machine::Machine& machine, std::string_view name) {
  FrontendHost::SceneStarts(machine, name);
  scene_ = name;
  titleShownNs_ = -machine::kNsPerSecond;
}

void WindowHost::ShowTitle(machine::TimeNs now) {
  if (now - titleShownNs_ < kTitleEveryNs) return;
  titleShownNs_ = now;
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", static_cast<double>(now) / 1e9);
  display_.SetTitle("zorvan - " + (scene_.empty() ? std::string() : scene_ + " - ") + time +
                    (display_.Paused() ? " - paused" : ""));
}

// The virtual clock and the sound stop; the window still answers.
void WindowHost::WaitWhilePaused(machine::TimeNs now) {
  if (audio_ != nullptr) audio_->Pause(true);
  titleShownNs_ = -machine::kNsPerSecond;
  ShowTitle(now);
  while (display_.Paused()) {
    SDL_Delay(1000 / 70);
    display_.Present(machine_, now);
    if (!display_.PumpEvents(machine_)) throw machine::ProgramExit{0};
    if (whilePaused_) whilePaused_();
  }
  if (audio_ != nullptr) audio_->Pause(false);
  titleShownNs_ = -machine::kNsPerSecond;
  pacer_.Restart(now);
}

void WindowHost::AdvanceTo(machine::TimeNs now) {
  if (now < nextFrameNs_) return;
  nextFrameNs_ = std::max(nextFrameNs_ + kFrameNs, now - now % kFrameNs + kFrameNs);
  // Behind the sound device (less than half the queue it wants), the sound comes first: the
  // picture waits for a frame with time to spare.
  const bool behind = audio_ != nullptr && audio_->IsOpen() && audio_->Playing() &&
                      audio_->QueuedSeconds() < audio_->QueueTargetSeconds() / 2;
  if (!behind) display_.Present(machine_, now);
  if (!display_.PumpEvents(machine_)) throw machine::ProgramExit{0};
  if (display_.Paused()) WaitWhilePaused(now);
  ShowTitle(now);
  pacer_.Pace(now);
}

}  // namespace zorvan::frontend
