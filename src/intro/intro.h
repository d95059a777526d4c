#pragma once

#include <cstdint>

#include "console/sound_console.h"
#include "intro/blobs.h"
#include "intro/debugger_scene.h"
#include "intro/sine_table.h"
#include "platform/platform.h"

namespace zorvan::intro {

// The intro's program-wide state: the flags and tables every scene shares, and the platform the
// intro runs on. All of it starts at zero, as the scenes expect.
struct Intro {
  explicit Intro(platform::Platform& platformIn) : platform(platformIn), console(platformIn) {}

  platform::Platform& platform;
  console::SoundConsole console;  // the start-up console and the player behind the music
  uint8_t MusicEnabled = 0;       // 0 or 1: the viewer answered Y
  uint8_t CellChar = 0;           // the question's key, later the character ReadScreenCell read
  uint8_t CellAttr = 0;           // the attribute ReadScreenCell read
  uint16_t ScenePhase = 0;        // plasma phase, then blob pass; picks the flash's ramp
  SineTable BlobSine{};
  SineTable PlasmaSine{};
  BlobBytes BlobImage{};        // the 64x64 image from "64_blob.raw"
  DebuggerState debugger;       // the debugger scene's variables
  bool moduleFileMade = false;  // the host's note: the module file was created and not deleted yet
};

// The program's main routine: the question, the scene script and the ending. Never returns;
// every path ends the program through platform::ProgramExit.
[[noreturn]] void IntroMain(Intro& intro);

}  // namespace zorvan::intro
