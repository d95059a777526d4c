// Feeds arbitrary bytes to the module loader as a file and, when they load, plays them as a
// program would: whatever the song holds, playback must stay within its tables and the card's
// memory and keep the machine's time moving.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input_file.h"
#include "player/loader/player_error.h"
#include "player/module_run.h"

namespace {

using namespace zorvan;

// Two seconds of virtual time hold dozens of rows at a high tempo and a low speed; the frames the
// card renders meanwhile are taken in steps so they never pile up.
constexpr machine::TimeNs kPlayNs = 2'000'000'000;
constexpr machine::TimeNs kStepNs = 100'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputFile input("zorvan-playfuzz", data, size);
  if (!input.Written()) return 0;
  player::ModuleRun run;
  if (run.Start(input.Path()) == player::PlayerError::kOk) {
    std::vector<int16_t> frames;
    for (machine::TimeNs played = 0; played < kPlayNs; played += kStepNs) {
      run.Run(kStepNs);
      frames.clear();
      while (run.TakeFrames(frames) != 0) frames.clear();
    }
  }
  run.Stop();
  if (run.Machine().Files().OpenCount() != 0) __builtin_trap();
  return 0;
}
