// The page's view of the show: plain C functions over one WebShow, called from JavaScript.
#include <cxxabi.h>
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "machine/host.h"
#include "web/web_show.h"

namespace {

using zorvan::web::WebShow;

// Where the build puts the files the page carries in its in-memory file system.
constexpr const char* kFontPath = "/font/default8x16.psf";
constexpr const char* kDiskDirectory = "/disk";

std::optional<zorvan::frontend::TextFont> LoadFont() {
  std::ifstream file(kFontPath, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return zorvan::frontend::ParsePsfFont(bytes);
}

// Sets the program's stack aside and returns to the page; the page's resume() brings it back
// exactly here. Only one show per module can wait like this at a time.
EM_JS(void, zorvan_wait_for_page, (),
      { Asyncify.handleSleep(function(wakeUp) { Module["zorvanResume"] = wakeUp; }); });

}  // namespace

extern "C" {

// A show with the BIOS clock at `timeOfDaySeconds` (0..86399); null without the font.
EMSCRIPTEN_KEEPALIVE WebShow* zorvan_create(int timeOfDaySeconds) {
  const std::optional<zorvan::frontend::TextFont> font = LoadFont();
  if (!font) return nullptr;
  zorvan::web::ShowOptions options;
  options.timeOfDaySeconds = static_cast<uint32_t>(timeOfDaySeconds) % 86400;
  options.diskDirectory = kDiskDirectory;
  return new WebShow(options, *font, [] { zorvan_wait_for_page(); });
}

EMSCRIPTEN_KEEPALIVE void zorvan_destroy(WebShow* show) { delete show; }

// Starts the program; it returns to the page as soon as the clock reaches the target.
EMSCRIPTEN_KEEPALIVE void zorvan_run(WebShow* show) { show->Run(); }

// The page is built without C++ exception support, whose JavaScript-based unwinding would slow
// every call that has a cleanup. So the program's exit, the machine's ProgramExit, leaves the
// module as a JavaScript exception carrying the thrown object's address; the page catches it
// and hands it back here.
EMSCRIPTEN_KEEPALIVE void zorvan_program_exit(WebShow* show, void* thrown) {
  show->ProgramEnded(static_cast<const zorvan::machine::ProgramExit*>(thrown)->code);
  abi::__cxa_free_exception(thrown);
}

// Times are doubles in nanoseconds: exact for 104 days of virtual time.
EMSCRIPTEN_KEEPALIVE void zorvan_set_target(WebShow* show, double ns) {
  show->SetTargetNs(static_cast<zorvan::machine::TimeNs>(ns));
}
EMSCRIPTEN_KEEPALIVE double zorvan_now(WebShow* show) { return static_cast<double>(show->NowNs()); }
EMSCRIPTEN_KEEPALIVE int zorvan_ended(WebShow* show) { return show->Ended() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int zorvan_exit_code(WebShow* show) { return show->ExitCode(); }
EMSCRIPTEN_KEEPALIVE const char* zorvan_scene(WebShow* show) { return show->Scene().c_str(); }

EMSCRIPTEN_KEEPALIVE const uint8_t* zorvan_render(WebShow* show, double blinkNs) {
  return show->RenderRgba(static_cast<zorvan::machine::TimeNs>(blinkNs)).data();
}
EMSCRIPTEN_KEEPALIVE int zorvan_frame_width(WebShow* show) { return show->FrameWidth(); }
EMSCRIPTEN_KEEPALIVE int zorvan_frame_height(WebShow* show) { return show->FrameHeight(); }

// Takes the card's sound at `rateHz` into the show's buffer and returns its frame count; the
// frames are at zorvan_audio until the next call.
EMSCRIPTEN_KEEPALIVE int zorvan_drain_audio(WebShow* show, double rateHz) {
  return static_cast<int>(show->DrainAudio(rateHz).size() / 2);
}
EMSCRIPTEN_KEEPALIVE const float* zorvan_audio(WebShow* show) { return show->LastAudio().data(); }

EMSCRIPTEN_KEEPALIVE void zorvan_key(WebShow* show, int scanCode, int down) {
  show->Key(static_cast<uint8_t>(scanCode), down != 0);
}

}  // extern "C"
