#pragma once

#include <functional>
#include <string>

#include "hosts/audio_file.h"
#include "hosts/stop_signals.h"
#include "options.h"
#include "render_pass.h"

namespace zorvan::play {

using frontend::StopSignals;

// What became of one render.
struct RenderOutcome {
  bool ok = false;
  bool stopped = false;     // a stop request ended it early; the file holds what was rendered
  std::string error;        // why it failed, "NAME: cause"
  double audioSeconds = 0;  // audio written
};

// Renders `input` (or the options' tone) to `output` in `format`, on a machine of its own. The
// file is complete and in place only when the render ends (or is stopped); a failed render
// leaves whatever was at `output` untouched. `stopRequested` is asked between steps.
RenderOutcome RenderOne(const PlayOptions& options, const std::string& input, const std::string& output,
                        frontend::AudioFileFormat format, const std::function<bool()>& stopRequested,
                        const RenderProgress& progress);

// zorvan-play -o: one module (or the tone) to one file or to stdout, with a progress line on
// stderr. 0 on success, 1 on failure (the reason on stderr), 130/143 when stopped by a signal.
int RenderToFile(const PlayOptions& options, StopSignals& signals);

// zorvan-play --output-dir: every module to DIR/NAME.FORMAT, `jobs` at once. 0 when every file
// was rendered, 1 when any failed (each named in a summary), 130/143 when stopped.
int RenderBatch(const PlayOptions& options, StopSignals& signals);

// Plays the modules (or the tone) through SDL2 audio in real time: a playlist with a status
// display and keys on a terminal, one line per order change otherwise.
int PlayLive(const PlayOptions& options, StopSignals& signals);

}  // namespace zorvan::play
