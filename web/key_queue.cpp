#include "web/key_queue.h"

#include <algorithm>

#include "machine/machine.h"

namespace zorvan::web {

machine::TimeNs KeyQueue::NextEventNs() const {
  if (waiting_.empty()) return machine::kNever;
  return std::max(machine_.Now(), lastSentNs_ + kKeyByteGapNs);
}

void KeyQueue::AdvanceTo(machine::TimeNs now) {
  if (waiting_.empty() || now < lastSentNs_ + kKeyByteGapNs) return;
  machine_.Keyboard().SendByte(waiting_.front());
  waiting_.pop_front();
  lastSentNs_ = now;
}

}  // namespace zorvan::web
