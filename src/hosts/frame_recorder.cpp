#include "hosts/frame_recorder.h"

#include <cstdio>
#include <utility>

#include "machine/host.h"
#include "machine/machine.h"

namespace zorvan::frontend {

std::string VirtualTimeText(machine::TimeNs ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(ns / machine::kNsPerSecond),
                static_cast<long long>(ns % machine::kNsPerSecond / 1000));
  return text;
}

FrameRecorder::FrameRecorder(machine::Machine& machine, std::string directory, machine::TimeNs everyNs,
                             Renderer render)
    : machine_(machine),
      directory_(std::move(directory)),
      everyNs_(everyNs > 0 ? everyNs : machine::kNsPerSecond),
      render_(std::move(render)),
      nextNs_(machine.Now()) {}

void FrameRecorder::AdvanceTo(machine::TimeNs now) {
  // Frames are due at multiples of the interval; when the clock jumped over several, the screen
  // showed the same picture at each of them.
  if (nextNs_ > now) return;
  const RgbImage image = render_(machine_);
  while (nextNs_ <= now) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.png", framesWritten_ + 1);
    const std::string path = directory_ + name;
    const std::pair<std::string, std::string> texts[] = {{"virtual-time", VirtualTimeText(nextNs_)}};
    if (!WritePng(path, image, texts)) {
      failedPath_ = path;
      throw machine::ProgramExit{1};
    }
    ++framesWritten_;
    nextNs_ += everyNs_;
  }
}

}  // namespace zorvan::frontend
