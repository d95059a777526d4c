#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "player/player.h"
#include "xms/xms_client.h"

namespace zorvan::console {

// The module file the intro writes, the console loads and the ending deletes: a bare name, so it
// lands in the current directory.
inline constexpr std::string_view ModuleFileName = "vultrine.xm";
// The order position the show waits for: pattern 1 starts there for the first time.
inline constexpr uint8_t MusicSyncOrder = 3;
// The extended memory the console holds while the music plays, in blocks of 64 KB.
inline constexpr uint16_t kXmsBlocks = 2;
// The synchronisation gives up after 20 s of the BIOS clock (18.2 ticks a second) when the song
// does not get there, e.g. when the card's interrupt never arrives.
inline constexpr uint32_t kSyncGiveUpTicks = 365;

// The sound start-up console and the player it drives.
struct SoundConsole {
  explicit SoundConsole(platform::Platform& platformIn)
      : platform(platformIn), player(std::make_unique<player::Player>(platformIn)) {}

  platform::Platform& platform;
  std::unique_ptr<player::Player> player;  // the player's state is large: it lives on the heap
  std::string ConsoleTitle;                // nothing sets it: the bar shows no title
  xms::XmsState xms;
};

// Text mode 3, a cleared screen and the white-on-blue header bar; status lines follow on row 3.
void ConsoleHeader(SoundConsole& console);
// The whole start-up console: memory, extended memory, the card's settings and the module load.
// Returns with the module loaded, or ends the program after printing what failed.
void SoundStartup(SoundConsole& console);
// The extraction and upload lines and the module load itself.
void LoadMusic(SoundConsole& console);
// Playback from order 0: automatic volume, pans 36 either side, the card's timer.
void StartMusic(SoundConsole& console);
// Returns when the song has reached MusicSyncOrder, calling `poll` between two looks (the intro
// polls Escape there), or when the BIOS clock says the song is not getting there.
void WaitMusicSync(SoundConsole& console, const std::function<void()>& poll);
// Stops playback and frees the module; harmless when nothing plays.
void StopMusic(SoundConsole& console);
// A fresh header, then the extended memory given back.
void ConsoleShutdown(SoundConsole& console);

}  // namespace zorvan::console
