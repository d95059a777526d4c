// Feeds arbitrary bytes to the module loader as a file and, when they load, plays them as a
// program would: whatever the song holds, playback must stay within its tables and the card's
// memory and keep the machine's time moving.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/loader/player_error.h"
#include "player/module_run.h"

namespace {

using namespace zorvan;

std::string InputPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/zorvan-playfuzz-" + std::to_string(::getpid());
}

// Two seconds of virtual time hold dozens of rows at a high tempo and a low speed; the frames the
// card renders meanwhile are taken in steps so they never pile up.
constexpr machine::TimeNs kPlayNs = 2'000'000'000;
constexpr machine::TimeNs kStepNs = 100'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = InputPath();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  {
    player::ModuleRun run;
    if (run.Start(path) == player::PlayerError::kOk) {
      std::vector<int16_t> frames;
      for (machine::TimeNs played = 0; played < kPlayNs; played += kStepNs) {
        run.Run(kStepNs);
        frames.clear();
        while (run.TakeFrames(frames) != 0) frames.clear();
      }
    }
    run.Stop();
    if (run.Machine().Files().OpenCount() != 0) __builtin_trap();
  }
  std::remove(path.c_str());
  return 0;
}
