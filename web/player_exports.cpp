// The player page's view of zorvan-play: plain C functions over one WebPlayer, called from the
// page's worker, and a render to WAV bytes.
#include <emscripten.h>

#include <string>

#include "web/web_player.h"

namespace {

// The player and the texts last handed to the page, which stay valid until the next call that
// gives the same kind of text.
struct PagePlayer {
  zorvan::web::WebPlayer player;
  std::string error;
  std::string song;
  std::string status;
  std::string pattern;
};

// What a render made: the WAV's bytes or zorvan-play's message.
struct WebRender {
  std::vector<uint8_t> wav;
  std::string error;
};

// Tells the worker how far a render has got.
EM_JS(void, zorvan_render_progress, (double seconds, double total), {
  if (Module["onRenderProgress"]) Module["onRenderProgress"](seconds, total);
});

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE PagePlayer* zorvan_player_create() { return new PagePlayer(); }
EMSCRIPTEN_KEEPALIVE void zorvan_player_destroy(PagePlayer* page) { delete page; }

// The module at `path` (relative to the current folder: the name is in the messages), its
// subsong `subsong`; "" when it plays, else zorvan-play's message (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* zorvan_player_open(PagePlayer* page, const char* path, int subsong) {
  page->error = page->player.Open(path, static_cast<unsigned>(subsong));
  return page->error.c_str();
}

// Plays `ms` more of the song; returns the frames made, which are at zorvan_player_frames.
EMSCRIPTEN_KEEPALIVE int zorvan_player_play(PagePlayer* page, double ms) {
  page->player.Play(static_cast<zorvan::machine::TimeNs>(ms * 1e6));
  return static_cast<int>(page->player.Frames().size() / 2);
}
EMSCRIPTEN_KEEPALIVE const int16_t* zorvan_player_frames(PagePlayer* page) {
  return page->player.Frames().data();
}
EMSCRIPTEN_KEEPALIVE int zorvan_player_finished(PagePlayer* page) { return page->player.Finished() ? 1 : 0; }

// JSON texts, valid until the next call of the same function.
EMSCRIPTEN_KEEPALIVE const char* zorvan_player_song(PagePlayer* page) {
  page->song = page->player.SongJson();
  return page->song.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zorvan_player_status(PagePlayer* page) {
  page->status = page->player.StatusJson();
  return page->status.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zorvan_player_pattern(PagePlayer* page, int order) {
  page->pattern = page->player.PatternText(static_cast<unsigned>(order));
  return page->pattern.c_str();
}

EMSCRIPTEN_KEEPALIVE void zorvan_player_seek_order(PagePlayer* page, int order) {
  page->player.SeekOrder(order);
}
EMSCRIPTEN_KEEPALIVE void zorvan_player_seek_seconds(PagePlayer* page, double seconds) {
  page->player.SeekSeconds(seconds);
}
EMSCRIPTEN_KEEPALIVE void zorvan_player_set_looping(PagePlayer* page, int on) {
  page->player.SetLooping(on != 0);
}
EMSCRIPTEN_KEEPALIVE void zorvan_player_toggle_mute(PagePlayer* page, int channel) {
  page->player.ToggleMute(static_cast<unsigned>(channel));
}

// zorvan-play -o NAME.wav of the module at `path`, in one go.
EMSCRIPTEN_KEEPALIVE WebRender* zorvan_render(const char* path) {
  auto* render = new WebRender();
  std::optional<std::vector<uint8_t>> wav = zorvan::web::RenderWav(
      path, render->error, [](double seconds, double total) { zorvan_render_progress(seconds, total); });
  if (wav) render->wav = std::move(*wav);
  return render;
}
EMSCRIPTEN_KEEPALIVE const char* zorvan_render_error(WebRender* render) { return render->error.c_str(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* zorvan_render_bytes(WebRender* render) { return render->wav.data(); }
EMSCRIPTEN_KEEPALIVE double zorvan_render_size(WebRender* render) {
  return static_cast<double>(render->wav.size());
}
EMSCRIPTEN_KEEPALIVE void zorvan_render_destroy(WebRender* render) { delete render; }

}  // extern "C"
