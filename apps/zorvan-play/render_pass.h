#pragma once

#include <functional>

#include "options.h"
#include "player/module_run.h"
#include "sound/audio_sink.h"
#include "source.h"

namespace zorvan::play {

// Called between steps: the seconds rendered so far, of how many, and the run (null for a tone).
using RenderProgress = std::function<void(double seconds, double totalSeconds, player::ModuleRun* run)>;

// What became of one pass.
struct PassOutcome {
  bool stopped = false;     // `stopRequested` ended it early
  double audioSeconds = 0;  // audio handed to the sink
};

// The frames of a render: `source` (opened, with an end) from where it stands to its end through
// the gain stage and the end's fade into `sink` at `fileRateHz`, as fast as the machine runs. The
// pass goes on while `keepGoing` holds (the sink still takes frames); `stopRequested` is asked
// between steps. The source's song is stopped at the end.
PassOutcome RenderPass(const PlayOptions& options, Source& source, double fileRateHz,
                       frontend::AudioSink& sink, const std::function<bool()>& keepGoing,
                       const std::function<bool()>& stopRequested, const RenderProgress& progress);

}  // namespace zorvan::play
