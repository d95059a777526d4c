#pragma once

#include <string_view>

namespace zorvan::machine {

class Machine;

// The end of the program with its exit code: thrown by the platform's EndProgram, or by a host
// that must stop the run (the window closed, a frame that cannot be written), and caught by the
// host's main loop, which finishes its recordings and returns the code. It is the only exception
// in the system and it never crosses a handler.
struct ProgramExit {
  int code;
};

// What the machine asks of whoever runs it (a window, a headless recorder, a test). The machine
// calls these at the moments a frontend must act or may want to record; none of them is needed
// for the emulation itself, so the defaults do nothing.
class Host {
 public:
  virtual ~Host() = default;

  // The program waits for a key and the BIOS buffer is empty. Let virtual time pass until a key
  // may have arrived and return true, or return false when no key will ever come.
  virtual bool WaitForInput(Machine& machine) {
    (void)machine;
    return false;
  }
  // A key read found the buffer empty (called once per read, before the first WaitForInput).
  virtual void KeyWaitStarts(Machine& machine) { (void)machine; }
  // The text screen is about to change wholesale (mode switch, clear, the opening scroll).
  virtual void ScreenAboutToChange(Machine& machine) { (void)machine; }
  // The BIOS is about to switch the video mode: the last moment the old screen can be seen.
  virtual void ModeAboutToChange(Machine& machine) { ScreenAboutToChange(machine); }
  // The program starts one of its scenes.
  virtual void SceneStarts(Machine& machine, std::string_view name) {
    (void)machine;
    (void)name;
  }
  // Text the program's run-time library sends to the standard error stream.
  virtual void ErrorOutput(std::string_view text) { (void)text; }
};

}  // namespace zorvan::machine
