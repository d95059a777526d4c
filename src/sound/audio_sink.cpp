#include "sound/audio_sink.h"

#include "machine/gf1/gf1_card.h"

namespace zorvan::frontend {

void DrainCard(machine::Gf1Card& card, std::vector<int16_t>& scratch, std::span<AudioSink* const> sinks) {
  for (;;) {
    scratch.clear();
    const double rateHz = card.TakeFrames(scratch);
    if (rateHz == 0) return;
    for (AudioSink* sink : sinks) sink->Write(scratch, rateHz);
  }
}

}  // namespace zorvan::frontend
