#pragma once

#include <string>

namespace zorvan::play {

struct PlayOptions {
  std::string file;         // the module
  std::string output;       // WAV to write; empty = play through the sound device
  double seconds = 60;      // how long to run the emulated machine
};

// Renders the module to a 16-bit stereo 44100 Hz WAV. 0 on success; 1 when the module does not
// load (file name and reason on stderr) or the file cannot be written.
int RenderToFile(const PlayOptions& options);

// Plays the module through SDL2 audio in real time, printing the order position as it changes.
int PlayLive(const PlayOptions& options);

// Shared by both: the load failure report.
void ReportLoadFailure(const std::string& file, int code);

}  // namespace zorvan::play
