#include "console/sound_console.h"

#include "machine/bios.h"
#include "player/gus/config.h"
#include "player/loader/load_module.h"
#include "player/playback.h"
#include "player/playback_timer.h"

namespace zorvan::console {

namespace {

enum Color : uint8_t { kBlack = 0, kBlue = 1, kLightGrey = 7, kWhite = 15 };

constexpr uint8_t kAutomaticVolume = 255;  // the program passes -1
constexpr uint8_t kPanSeparation = 36;
constexpr uint8_t kUseCardTimer = 1;
constexpr uint32_t kModuleOffset = 0;
constexpr uint8_t kUploadByDma = 1;

uint32_t BiosTicks(platform::Platform& p) {
  const uint32_t at = machine::bda::kBase + machine::bda::kTimerTicks;
  return p.Memory().Read16(at) | (uint32_t{p.Memory().Read16(at + 2)} << 16);
}

}  // namespace

void ConsoleHeader(SoundConsole& console) {
  platform::Platform& p = console.platform;
  p.SelectTextMode80x25();
  p.ClearScreen();
  p.SetTextColor(kWhite);
  p.SetTextBackground(kBlue);
  // Exactly one row wide: the cursor wraps to row 2, and the line end takes it to row 3.
  p.WriteLine("[" + std::string(78, ' ') + "]");
  p.MoveCursor(3, 1);
  p.WriteLine(console.ConsoleTitle);
  p.SetTextColor(kLightGrey);
  p.SetTextBackground(kBlack);
  p.WriteLine();
}

void SoundStartup(SoundConsole& console) {
  platform::Platform& p = console.platform;
  player::Player& player = *console.player;
  ConsoleHeader(console);
  p.WriteText("[ base memory available  : ");
  p.WriteNumber(static_cast<int32_t>(p.MemoryAvailable()));
  p.WriteLine(" bytes");
  p.WriteLine();
  xms::XmsSetup(p, console.xms, kXmsBlocks);
  p.WriteLine();
  // The values are not examined: whatever ULTRASND says goes to the player, and " ok" follows.
  p.WriteText("[ initializing sound system...");
  player::SetGusIrq(player, player::GusIrqFromEnv(player));
  player::SetGusDma(player, player::GusDmaFromEnv(player));
  player::SetGusPort(player, player::GusPortFromEnv(player));
  p.WriteLine(" ok");
  LoadMusic(console);
}

void LoadMusic(SoundConsole& console) {
  platform::Platform& p = console.platform;
  // The file was written before the console came up; this line only reports it.
  p.WriteText("[ extracting music...");
  p.WriteLine(" ok");
  p.WriteText("[ uploading samples to gus...");
  const player::PlayerError code =
      player::LoadModule(*console.player, ModuleFileName, kModuleOffset, kUploadByDma);
  if (code != player::PlayerError::kOk) {
    // The message follows the dots directly; the file and the extended memory stay as they are.
    p.WriteLine(player::PlayerErrorMessage(code));
    p.EndProgram(0);
  }
  p.WriteLine(" ok");
  p.WriteLine();
}

void StartMusic(SoundConsole& console) {
  player::StartPlayback(*console.player, kAutomaticVolume, kPanSeparation, kUseCardTimer);
  player::PlayFromOrder(*console.player, 0);
}

void WaitMusicSync(SoundConsole& console, const std::function<void()>& poll) {
  platform::Platform& p = console.platform;
  const uint32_t start = BiosTicks(p);
  while (player::CurrentOrder(*console.player) < MusicSyncOrder) {
    poll();
    const uint32_t elapsed = (BiosTicks(p) + machine::kTicksPerDay - start) % machine::kTicksPerDay;
    if (elapsed >= kSyncGiveUpTicks) return;
  }
}

void StopMusic(SoundConsole& console) {
  player::StopPlayback(*console.player);
  player::FreeModule(*console.player);
}

void ConsoleShutdown(SoundConsole& console) {
  ConsoleHeader(console);
  xms::XmsRelease(console.platform, console.xms, kXmsBlocks);
}

}  // namespace zorvan::console
