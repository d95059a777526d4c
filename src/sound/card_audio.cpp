#include "sound/card_audio.h"

#include "machine/machine.h"

namespace zorvan::frontend {

CardAudio::CardAudio(machine::Machine& machine, machine::TimeNs everyNs)
    : machine_(machine),
      everyNs_(everyNs > 0 ? everyNs : 10 * machine::kNsPerMs),
      nextNs_(machine.Now() + everyNs_) {}

void CardAudio::Drain() { DrainCard(machine_.Card(), scratch_, sinks_); }

void CardAudio::AdvanceTo(machine::TimeNs now) {
  if (now < nextNs_) return;
  Drain();
  nextNs_ = now - (now - nextNs_) % everyNs_ + everyNs_;
}

}  // namespace zorvan::frontend
