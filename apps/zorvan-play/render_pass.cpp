#include "render_pass.h"

#include <algorithm>
#include <vector>

#include "ending.h"
#include "sound/gain_stage.h"

namespace zorvan::play {
namespace {

// A render runs the machine this much audio at a time between looks at the stop request and
// the progress: a step takes well under a millisecond, so a stop still comes at once.
constexpr machine::TimeNs kStepNs = 100 * machine::kNsPerMs;

}  // namespace

PassOutcome RenderPass(const PlayOptions& options, Source& source, double fileRateHz,
                       frontend::AudioSink& sink, const std::function<bool()>& keepGoing,
                       const std::function<bool()>& stopRequested, const RenderProgress& progress) {
  PassOutcome outcome;
  machine::Machine& machine = source.Machine();
  frontend::AudioSink* const fileSink[] = {&sink};
  FadeOut fade(source.seconds, std::max(kEndRampSeconds, options.fadeSeconds.value_or(0)), fileSink);
  frontend::GainStage gain(GainSettings(options, source), fileRateHz);
  std::vector<int16_t> frames;
  frontend::DrainCard(machine.Card(), frames, {});  // the silence of the load is not the song's
  while (!source.Finished() && keepGoing()) {
    if (stopRequested()) {
      outcome.stopped = true;
      break;
    }
    const machine::TimeNs endNs = source.startNs + static_cast<machine::TimeNs>(*source.seconds * 1e9);
    machine.Advance(std::min(kStepNs, endNs - machine.Now()));
    gain.Drain(machine.Card(), fade);
    if (progress) progress(fade.Seconds(), *source.seconds, source.run.get());
  }
  gain.Finish(fade);
  if (source.run) source.run->Stop();
  outcome.audioSeconds = fade.Seconds();
  return outcome;
}

}  // namespace zorvan::play
