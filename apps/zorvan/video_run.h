#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "hosts/replacing_file.h"
#include "hosts/video_encoder.h"
#include "hosts/video_recorder.h"
#include "machine/machine.h"
#include "sound/card_audio.h"

namespace zorvan::app {

// --video: the headless run encoded as it goes, with a progress line on stderr (rewritten in
// place on a terminal, one line every 10 s of virtual time elsewhere).
class VideoRun {
 public:
  // Opens the file and starts taking pictures and the card's sound; on failure the message is
  // on stderr and the exit code returned (2 for a name that is no video, 1 for a file or an
  // encoder that fails).
  std::optional<int> Start(const std::string& path, int framesPerSecond, double expectedSeconds,
                           machine::Machine& machine, frontend::CardAudio& audio);
  // After the run (the card's last sound drained): the file finished and moved over the target,
  // the last progress line. False when the file could not be written in full; the target is
  // then as it was.
  bool Finish(machine::Machine& machine);
  // Whether a write has failed: the run stops there.
  bool Failed() const { return encoder_.Failed(); }

 private:
  void ShowProgress(int64_t pictures, machine::TimeNs now, bool last);

  std::string path_;
  frontend::ReplacingFile file_;  // written under a temporary name until it is finished
  double expectedSeconds_ = 0;
  bool terminal_ = false;
  frontend::VideoEncoder encoder_;
  std::unique_ptr<frontend::VideoRecorder> recorder_;
  std::chrono::steady_clock::time_point wallStart_;
  std::chrono::steady_clock::time_point lastShown_;
  machine::TimeNs lastShownNs_ = 0;
};

}  // namespace zorvan::app
