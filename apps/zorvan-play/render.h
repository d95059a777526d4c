#pragma once

#include <optional>
#include <string>

#include "machine/machine_config.h"
#include "player/module_run.h"

namespace zorvan::play {

struct PlayOptions {
  std::string file;              // the module
  std::string output;            // WAV or FLAC to write; empty = play through the sound device
  double seconds = 60;           // how long to run the emulated machine
  int fileRateHz = 44100;        // rate of the file written; 0 = the card's own
  double toneHz = 0;             // > 0: no module, a test tone programmed on the card by hand
  machine::MachineConfig machine;  // where the card sits
  player::PlaybackSettings playback;  // volume scale, pan separation, timer
  std::optional<double> gainDb;  // on the card's sum; nothing: by the song's channel count
  bool cardClip = false;         // the card's own 16-bit output instead, as the intro hears it
};

// Renders the module (or the tone) to a 16-bit stereo WAV, or FLAC for a .flac name.
// 0 on success; 1 when the module does not load (file name and reason on stderr) or the file
// cannot be written.
int RenderToFile(const PlayOptions& options);

// Plays the module (or the tone) through SDL2 audio in real time, printing the order position as
// it changes.
int PlayLive(const PlayOptions& options);

// Shared by both: the load failure report.
void ReportLoadFailure(const std::string& file, int code);

}  // namespace zorvan::play
