#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/machine_config.h"
#include "player/listening_load.h"
#include "player/module_run.h"

namespace zorvan::play {

inline constexpr const char* kProgramName = "zorvan-play";
// A tone has no end of its own: it sounds this long unless --seconds says otherwise.
inline constexpr double kToneSeconds = 60;

struct PlayOptions {
  std::vector<std::string> files;  // modules; several make a playlist or a batch
  std::string output;              // -o: file to write, "-" for raw samples on stdout
  std::string outputDir;           // --output-dir: one file per module in this folder
  std::string format = "wav";      // --output-dir: wav, flac or raw
  unsigned loops = 1;              // passes of the song; 0 = for ever
  std::optional<double> seconds;   // a cap on the time played, in every mode
  unsigned startOrder = 0;
  unsigned subsong = 0;               // the song from order 0, or the one at the Nth order it never plays
  double startSeconds = 0;            // live play starts this far into the song
  std::optional<double> fadeSeconds;  // fade out over the last this many seconds
  int fileRateHz = 44100;             // rate of the file written; 0 = the card's own
  double toneHz = 0;                  // > 0: no module, a test tone programmed on the card by hand
  unsigned jobs = 0;                  // renders at once in a batch; 0 = one per core
  bool shuffle = false;
  bool patternView = false;           // live play starts in the pattern view
  machine::MachineConfig machine;     // where the card sits
  player::PlaybackSettings playback;  // volume scale, pan separation, timer
  // Cut files play, songs bigger than the card are fitted to it (--no-fit: placed as they stand).
  player::LoadChoices load{.playCutFiles = true, .fitToCard = true};
  std::optional<double> gainDb;  // on the card's sum; nothing: by the song's channel count
  bool cardClip = false;         // the card's own 16-bit output instead, as the intro hears it
};

}  // namespace zorvan::play
