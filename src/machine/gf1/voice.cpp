#include "machine/gf1/voice.h"

namespace zorvan::machine::gf1 {

int32_t VoiceBoundary(Gf1Voice& voice, int32_t position) {
  const bool down = (voice.control & kVoiceDown) != 0;
  const int32_t overshoot = down ? voice.loopStart - position : position - voice.end;
  if (voice.control & kVoiceIrqEnable) voice.control |= kVoiceIrqPending;
  if (voice.control & kVoiceLoop) {
    if (voice.control & kVoiceBidirectional) {
      voice.control ^= kVoiceDown;
      return down ? voice.loopStart + overshoot : voice.end - overshoot;
    }
    return down ? voice.end - overshoot : voice.loopStart + overshoot;
  }
  // Roll-over lets a voice without a loop play on past its end; otherwise it stops there.
  if (voice.rampControl & kRampRollOver) return position;
  voice.control |= kVoiceStopped;
  return down ? voice.loopStart : voice.end;
}

}  // namespace zorvan::machine::gf1
