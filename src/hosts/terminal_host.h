#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/frontend_host.h"
#include "hosts/real_time_pacer.h"
#include "hosts/terminal_screen.h"

namespace zorvan::frontend {

// The show in the terminal it was started from: a picture every 1/70 s of virtual time (less
// often while pictures change everywhere, to keep within 512 KB a second), only the cells that
// changed, following the terminal's size; keys from the terminal in raw mode (y, n,
// Escape, letters, digits, Enter, space); the virtual clock held to real time.
//
// The terminal is given back (its modes, the colours, the cursor shown below the last picture)
// when the host goes, whatever way the program ended. SIGINT, SIGTERM, SIGHUP and SIGQUIT, and
// Ctrl+C typed in the show, end the program with exit code 128 + the signal's number.
class TerminalHost final : public FrontendHost, public machine::ScheduledDevice {
 public:
  TerminalHost(machine::Machine& machine, HostOptions options, std::ostream& errors, int inputFd,
               int outputFd, TerminalColors colors);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // From now on the clock follows the sound device (see RealTimePacer).
  void PaceOn(const SdlAudioOutput& audio) { pacer_.FollowAudio(audio); }

  bool WaitForInput(machine::Machine& machine) override;
  machine::TimeNs NextEventNs() const override { return nextFrameNs_; }
  void AdvanceTo(machine::TimeNs now) override;

  // Bytes written to the terminal so far.
  int64_t BytesWritten() const { return bytesWritten_; }

 private:
  struct Release {
    machine::TimeNs atNs;
    uint8_t code;
  };

  TerminalSize Size() const;
  void ReadKeys(machine::TimeNs now);
  void Press(uint8_t code, machine::TimeNs now);
  void TakeSignals();
  void Draw(machine::TimeNs now);
  void Write(const std::string& bytes);

  machine::Machine& machine_;
  int inputFd_;
  int outputFd_;
  TerminalScreen screen_;
  RealTimePacer pacer_;
  machine::TimeNs nextFrameNs_;
  machine::TimeNs nextDrawNs_ = 0;  // the output's budget allows the next picture from here
  std::vector<Release> releases_;   // keys to let go of, a terminal telling presses only
  std::string out_;
  int64_t bytesWritten_ = 0;
  int shownRows_ = 25;
  bool rawMode_ = false;
  termios savedModes_{};
  sigset_t savedSignalMask_{};
  int signalFd_ = -1;
};

}  // namespace zorvan::frontend
