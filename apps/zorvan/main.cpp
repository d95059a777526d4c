// zorvan: the intro on an emulated PC, in a window when a display works, headless otherwise.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "frontend/card_options.h"
#include "frontend/display_render.h"
#include "frontend/finite_number.h"
#include "frontend/frame_recorder.h"
#include "frontend/frontend_host.h"
#include "frontend/psf_font.h"
#include "frontend/sdl_window.h"
#include "intro/intro.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace {

using namespace zorvan;

struct Options {
  bool headless = false;
  std::string keys;
  bool keysGiven = false;
  std::string dumpDirectory;
  std::string frameDirectory;
  double frameEverySeconds = 1.0;
  double speed = 1.0;
  std::optional<uint32_t> seed;
  bool quiet = false;
  std::optional<uint32_t> xmsKb;
  bool noXms = false;
  frontend::CardOptions card;
};

// --speed X makes the emulated processor and bus X times as fast, and the program's own delays
// X times as short; the card and the timers keep their real rates.
void ApplySpeed(machine::MachineConfig& config, double speed) {
  config.speed = speed;
  const auto scaled = [speed](machine::TimeNs ns) {
    return std::max<machine::TimeNs>(1, std::llround(static_cast<double>(ns) / speed));
  };
  config.ioAccessNs = scaled(config.ioAccessNs);
  config.escapePollNs = scaled(config.escapePollNs);
}

uint32_t HostSecondsSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

machine::MachineConfig MakeConfig(const Options& options, bool window) {
  machine::MachineConfig config;
  // The host's ULTRASND reaches the program unchanged unless the card is placed on the command
  // line; then the emulated environment names where the card really is.
  if (const char* ultrasnd = std::getenv("ULTRASND"); ultrasnd != nullptr && *ultrasnd != '\0') {
    config.ultrasnd = ultrasnd;
  }
  frontend::ApplyCardOptions(options.card, config);
  if (options.seed) {
    config.timeOfDaySeconds = *options.seed;
  } else if (window) {
    config.timeOfDaySeconds = HostSecondsSinceMidnight();
  }
  ApplySpeed(config, options.speed);
  if (options.xmsKb) config.xmsKb = *options.xmsKb;
  config.xmsPresent = !options.noXms;
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zorvan - a 1998 intro with wavetable music on an emulated PC"};
  app.set_version_flag("--version", "zorvan 0.1.0");
  Options options;
  app.add_flag("--headless", options.headless, "No window and no audio device");
  app.add_option("--keys", options.keys,
                 "Key presses at virtual times: KEY@SECONDS or KEY@SECONDS+HOLD, comma-separated; "
                 "KEY is a letter, a digit, esc, enter or space (e.g. n@0.5,esc@20+2)")
      ->type_name("SCRIPT");
  app.add_option("--dump-screens", options.dumpDirectory,
                 "Write the text screen to DIR/NNNN.txt whenever it is about to change wholesale, "
                 "while waiting for a key, and at the end; and the 320x200 screen to "
                 "DIR/NNNN.png before each mode switch")
      ->type_name("DIR");
  app.add_option("--frames", options.frameDirectory,
                 "Write what the display shows to DIR/NNNNNN.png every --frame-every seconds of "
                 "virtual time, from time 0")
      ->type_name("DIR");
  app.add_option("--frame-every", options.frameEverySeconds,
                 "Seconds of virtual time between two frames (default 1)")
      ->type_name("SECONDS")
      ->check(frontend::FiniteNumber())
      ->check(CLI::Range(0.001, 3600.0));
  app.add_option("--speed", options.speed, "Run the show X times as fast")
      ->type_name("X")
      ->check(frontend::FiniteNumber())
      ->check(CLI::Range(0.01, 1000.0));
  app.add_option("--seed", options.seed, "Time of day in seconds since midnight at start")
      ->type_name("N")
      ->check(CLI::Range(0u, 86399u));
  app.add_flag("--quiet", options.quiet, "No scene lines on stderr");
  CLI::Option* xmsKb =
      app.add_option("--xms-kb", options.xmsKb,
                     "Free extended memory the machine's XMS driver manages, in KB (default 15296, "
                     "a 16 MB machine)")
          ->type_name("N")
          ->check(CLI::Range(0u, 65535u));
  app.add_flag("--no-xms", options.noXms, "No XMS driver: the sound console stops at its check")
      ->excludes(xmsKb);
  frontend::AddCardOptions(app, options.card);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end with 0; every refused command line with 2.
    return app.exit(error) == 0 ? 0 : 2;
  }
  options.keysGiven = app.count("--keys") > 0;

  std::string keyError;
  std::optional<std::vector<frontend::KeyEvent>> keys =
      frontend::ParseKeyScript(options.keysGiven ? options.keys : "", &keyError);
  if (!keys) {
    std::cerr << "zorvan: --keys: " << keyError << '\n';
    return 2;
  }
  for (const std::string& directory : {options.dumpDirectory, options.frameDirectory}) {
    if (directory.empty()) continue;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
      std::cerr << "zorvan: cannot create " << directory << ": " << error.message() << '\n';
      return 2;
    }
  }
  std::optional<frontend::TextFont> frameFont;
  if (!options.frameDirectory.empty()) {
    frameFont = frontend::LoadPsfFont(frontend::kDefaultFontPath);
    if (!frameFont) {
      std::cerr << "zorvan: --frames: cannot load the console font " << frontend::kDefaultFontPath
                << '\n';
      return 2;
    }
  }

  std::unique_ptr<frontend::SdlDisplay> display;
  if (!options.headless) display = frontend::SdlDisplay::Open();
  const bool window = display != nullptr;
  if (!window && !options.keysGiven) keys = frontend::ParseKeyScript("y@1", nullptr);

  auto machine = std::make_unique<machine::Machine>(MakeConfig(options, window));
  platform::Platform platform(*machine);
  intro::Intro intro(platform);
  frontend::HostOptions hostOptions{options.dumpDirectory, !options.quiet && !window};
  std::unique_ptr<frontend::FrontendHost> host;
  if (window) {
    host = std::make_unique<frontend::WindowHost>(*machine, hostOptions, std::cerr, *display);
  } else {
    host = std::make_unique<frontend::HeadlessHost>(*machine, hostOptions, std::cerr);
  }
  host->UseKeyScript(std::move(*keys));
  std::unique_ptr<frontend::FrameRecorder> frames;
  if (frameFont) {
    const machine::TimeNs everyNs = std::max<machine::TimeNs>(
        1, std::llround(options.frameEverySeconds * static_cast<double>(machine::kNsPerSecond)));
    frames = std::make_unique<frontend::FrameRecorder>(
        *machine, options.frameDirectory, everyNs,
        [font = *frameFont, frame = frontend::DisplayFrame{}](machine::Machine& m) mutable {
          frontend::RenderDisplay(m, font, frame);
          return frontend::ToRgbImage(frame);
        });
    machine->AddScheduledDevice(*frames);
  }
  machine->SetHost(host.get());
  int code = frontend::RunProgram(*machine, *host, [&] { intro::IntroMain(intro); });
  machine->SetHost(nullptr);
  if (display) display->HoldLastScreen(*machine);
  if (const std::string failure = host->DumpFailure(); !failure.empty()) {
    std::cerr << "zorvan: " << failure << '\n';
    code = 1;
  }
  if (frames && !frames->FailedPath().empty()) {
    std::cerr << "zorvan: cannot write frame " << frames->FailedPath() << '\n';
    code = 1;
  }
  return code;
}
