#include "machine/gf1/volume.h"

namespace zorvan::machine::gf1 {

void StepRamp(Gf1Voice& voice) {
  voice.rampCountdown = RampPeriodFrames(voice.rampRate);
  const int increment = voice.rampRate & 0x3F;
  const int lower = voice.rampStart << 4;
  const int upper = voice.rampEnd << 4;
  const bool down = (voice.rampControl & kRampDown) != 0;
  int volume = voice.volume + (down ? -increment : increment);
  const bool atBound = down ? volume <= lower : volume >= upper;
  if (atBound) {
    if (voice.rampControl & kRampIrqEnable) voice.rampControl |= kRampIrqPending;
    if (!(voice.rampControl & kRampLoop)) {
      volume = down ? lower : upper;
      voice.rampControl |= kRampStopped;
    } else if (voice.rampControl & kRampBidirectional) {
      volume = down ? lower : upper;
      voice.rampControl ^= kRampDown;
    } else {
      volume = down ? upper : lower;
    }
  }
  voice.volume = static_cast<uint16_t>(volume < 0 ? 0 : (volume > 0xFFF ? 0xFFF : volume));
}

}  // namespace zorvan::machine::gf1
