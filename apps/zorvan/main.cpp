// zorvan: the intro on an emulated PC, in a window when a display works, else in the terminal or
// headless, or encoded to a video file.
#include <SDL.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "hosts/audio_file.h"
#include "hosts/card_options.h"
#include "hosts/finite_number.h"
#include "hosts/frame_recorder.h"
#include "hosts/frontend_host.h"
#include "hosts/psf_font_file.h"
#include "hosts/replacing_file.h"
#include "hosts/sdl_audio.h"
#include "hosts/sdl_window.h"
#include "hosts/stop_signals.h"
#include "hosts/terminal_host.h"
#include "intro/intro.h"
#include "intro/module_extraction.h"
#include "machine/machine.h"
#include "media/display_render.h"
#include "platform/platform.h"
#include "run_guard.h"
#include "show_disk.h"
#include "sound/card_audio.h"
#include "video_run.h"

namespace {

using namespace zorvan;

// What the command line asks for. The initial values are the defaults; seed and xmsKb are optional
// so that an absent option differs from a given 0.
struct Options {
  bool headless = false;
  std::string keys;
  // Tells --keys with an empty script from no --keys at all: the first presses nothing, the second
  // gets a default key in a headless run.
  bool keysGiven = false;
  std::string dumpDirectory;
  std::string frameDirectory;
  double frameEverySeconds = 1.0;
  double speed = 1.0;
  std::optional<uint32_t> seed;
  bool quiet = false;
  bool verbose = false;
  bool terminal = false;
  std::string scaling = "sharp";
  std::string audioPath;
  std::string videoPath;
  int videoFramesPerSecond = 70;
  std::optional<uint32_t> xmsKb;
  bool noXms = false;
  frontend::CardOptions card;
};

// About how long the show runs in virtual time, for the video's progress line.
constexpr double kShowSeconds = 70;

// Everything but kHeadless counts as live in main, which decides the sound device, the time of day
// and the default key.
enum class Frontend { kHeadless, kWindow, kTerminal };

// --headless and --video run headless, --terminal in the terminal; otherwise a window when SDL
// finds a display, else the terminal when the program runs in one, else headless, said in a line
// of `notes`.
Frontend ChooseFrontend(const Options& options, std::unique_ptr<frontend::SdlDisplay>& display,
                        std::ostream& notes) {
  // Tested before the display is opened, so headless and terminal runs open no window. --headless
  // and --video also win over --terminal.
  if (options.headless || !options.videoPath.empty()) return Frontend::kHeadless;
  if (options.terminal) return Frontend::kTerminal;
  display = frontend::SdlDisplay::Open(
      frontend::WindowScalingOf(options.scaling).value_or(frontend::WindowScaling::kSharp));
  if (display) return Frontend::kWindow;
  // Both ends matter, since the terminal host reads keys from standard input and draws on standard
  // output.
  const bool terminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  if (!options.quiet) {
    notes << "zorvan: no display found, running " << (terminal ? "in the terminal" : "headless") << '\n';
  }
  return terminal ? Frontend::kTerminal : Frontend::kHeadless;
}

// The card's output drained every 10 ms of virtual time: heard through the sound device in the
// window, recorded to the --audio file.
constexpr machine::TimeNs kAudioStepNs = 10 * machine::kNsPerMs;
constexpr int kAudioFileRateHz = 44100;

struct AudioOutputs {
  std::unique_ptr<frontend::SdlAudioOutput> device;
  frontend::ReplacingFile target;  // the --audio file, written under a temporary name until the end
  std::unique_ptr<frontend::AudioFileWriter> file;
  std::unique_ptr<frontend::CardAudio> card;
};

// Opens the --audio file (exit code 1 when it cannot be) and, when the show runs live, the
// sound device (without one the show runs silent, said in a line of `notes`).
std::optional<int> OpenAudio(const Options& options, bool live, machine::Machine& machine,
                             AudioOutputs& audio, std::ostream& notes) {
  audio.card = std::make_unique<frontend::CardAudio>(machine, kAudioStepNs);
  if (!options.audioPath.empty()) {
    audio.file = std::make_unique<frontend::AudioFileWriter>();
    const frontend::AudioFileFormat format =
        frontend::AudioFileFormatOf(options.audioPath).value_or(frontend::AudioFileFormat::kWav);
    std::string error;
    if (!audio.target.Create(options.audioPath, error)) {
      notes << "zorvan: cannot write " << options.audioPath << ": " << error << '\n';
      return 1;
    }
    if (audio.file->Open({.path = options.audioPath,
                          .format = format,
                          .rateHz = kAudioFileRateHz,
                          .descriptor = audio.target.TakeDescriptor(),
                          .rf64Descriptor = [&audio] { return audio.target.Renew(); }},
                         machine.Card().OutputRateHz()) != frontend::kAudioOk) {
      notes << "zorvan: cannot write " << options.audioPath << ": " << audio.file->ErrorCause() << '\n';
      return 1;
    }
    audio.card->AddSink(*audio.file);
  }
  if (live) {
    audio.device = std::make_unique<frontend::SdlAudioOutput>();
    if (audio.device->Open() == frontend::kAudioOk) {
      audio.card->AddSink(*audio.device);
    } else {
      notes << "zorvan: no sound device (" << SDL_GetError() << "), the show runs silent\n";
      audio.device.reset();
    }
  }
  machine.AddScheduledDevice(*audio.card);
  return std::nullopt;
}

// The last of the card's output, the file closed; with --verbose, how the sound went, on
// `report`. False when the file could not be written in full.
bool FinishAudio(const Options& options, AudioOutputs& audio, std::ostream& report) {
  audio.card->Drain();
  bool written = true;
  char line[160];
  if (audio.file) {
    const int64_t frames = audio.file->FramesWritten();
    std::string error;
    written = audio.file->Close() == frontend::kAudioOk;
    if (!written) {
      report << "zorvan: cannot write " << options.audioPath << ": " << audio.file->ErrorCause() << '\n';
    } else if (!audio.target.Commit(error)) {
      report << "zorvan: cannot write " << options.audioPath << ": " << error << '\n';
      written = false;
    }
    if (options.verbose) {
      std::snprintf(line, sizeof line, "zorvan: audio: %.3f s recorded to ",
                    static_cast<double>(frames) / kAudioFileRateHz);
      report << line << options.audioPath << '\n';
    }
  }
  if (audio.device && options.verbose) {
    std::snprintf(
        line, sizeof line,
        "zorvan: sound: %lld underruns (and %lld in silence), %lld frames dropped, device at %d Hz\n",
        static_cast<long long>(audio.device->Underruns()),
        static_cast<long long>(audio.device->SilentUnderruns()),
        static_cast<long long>(audio.device->FramesDropped()), audio.device->DeviceRateHz());
    report << line;
  }
  return written;
}

// --speed X makes the emulated processor and bus X times as fast, and the program's own delays
// X times as short; the card and the timers keep their real rates.
void ApplySpeed(machine::MachineConfig& config, double speed) {
  config.speed = speed;
  // Rounds to the nearest nanosecond but not below 1: at speed 4 a delay of 1000 becomes 250, and
  // at speed 1000 a delay of 400 becomes 1 instead of 0.
  const auto scaled = [speed](machine::TimeNs ns) {
    return std::max<machine::TimeNs>(1, std::llround(static_cast<double>(ns) / speed));
  };
  config.ioAccessNs = scaled(config.ioAccessNs);
  config.escapePollNs = scaled(config.escapePollNs);
}

// Host local time, not UTC: 13:05:09 gives 46800 + 300 + 9 = 47109.
uint32_t HostSecondsSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

// Builds the machine's settings in order of precedence, later steps overriding earlier ones: the
// host's ULTRASND, then the card options. Speed is applied once, near the end, since it divides
// the delays it finds in the config.
machine::MachineConfig MakeConfig(const Options& options, bool live) {
  machine::MachineConfig config;
  // The host's ULTRASND reaches the program unchanged unless the card is placed on the command
  // line; then the emulated environment names where the card really is.
  if (const char* ultrasnd = std::getenv("ULTRASND"); ultrasnd != nullptr && *ultrasnd != '\0') {
    config.ultrasnd = ultrasnd;
  }
  frontend::ApplyCardOptions(options.card, config);
  // --seed wins over the clock. A headless run without it keeps the config's own start time
  // instead of the host's, so the hour at which it is run does not enter.
  if (options.seed) {
    config.timeOfDaySeconds = *options.seed;
  } else if (live) {
    config.timeOfDaySeconds = HostSecondsSinceMidnight();
  }
  ApplySpeed(config, options.speed);
  if (options.xmsKb) config.xmsKb = *options.xmsKb;
  config.xmsPresent = !options.noXms;
  return config;
}

// --- The command line ------------------------------------------------------------------------

void AddFrontendOptions(CLI::App& app, Options& options) {
  app.add_flag("--headless", options.headless, "No window and no audio device");
  app.add_flag("--terminal", options.terminal,
               "The show in this terminal (24-bit colour when COLORTERM says so, else 256), with "
               "sound when a sound device is found");
  app.add_option("--keys", options.keys,
                 "Key presses at virtual times: KEY@SECONDS or KEY@SECONDS+HOLD, comma-separated; "
                 "KEY is a letter, a digit, esc, enter or space (e.g. n@0.5,esc@20+2)")
      ->type_name("SCRIPT");
  app.add_option("--scaling", options.scaling,
                 "How the window scales the picture to its size at 4:3: sharp (whole factors, "
                 "then a light filter; the default), integer (whole factors alone) or smooth")
      ->type_name("MODE")
      ->check(CLI::IsMember({"sharp", "integer", "smooth"}));
}

void AddDumpOptions(CLI::App& app, Options& options) {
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
}

void AddRunOptions(CLI::App& app, Options& options) {
  app.add_option("--speed", options.speed, "Run the show X times as fast")
      ->type_name("X")
      ->check(frontend::FiniteNumber())
      ->check(CLI::Range(0.01, 1000.0));
  app.add_option("--seed", options.seed, "Time of day in seconds since midnight at start")
      ->type_name("N")
      ->check(CLI::Range(0u, 86399u));
  app.add_flag("--quiet", options.quiet, "No scene lines on stderr");
  app.add_flag("--verbose", options.verbose,
               "At the end, how the sound went (underruns of the sound device, audio recorded)");
}

void AddRecordingOptions(CLI::App& app, Options& options) {
  app.add_option("--audio", options.audioPath,
                 "Record the card's output over the whole run, in virtual time, to FILE "
                 "(16-bit stereo 44100 Hz WAV, or FLAC for a .flac name)")
      ->type_name("FILE");
  app.add_option("--video", options.videoPath,
                 "Run headless and encode the show with its sound to FILE: .mp4 (H.264 and AAC) "
                 "or .mkv (lossless FFV1 and FLAC)")
      ->type_name("FILE");
  app.add_option("--video-fps", options.videoFramesPerSecond,
                 "Pictures per second of virtual time in the video (default 70, every VGA refresh)")
      ->type_name("N")
      ->check(CLI::Range(1, 70));
}

void AddMachineOptions(CLI::App& app, Options& options) {
  CLI::Option* xmsKb =
      app.add_option("--xms-kb", options.xmsKb,
                     "Free extended memory the machine's XMS driver manages, in KB (default 15296, "
                     "a 16 MB machine)")
          ->type_name("N")
          ->check(CLI::Range(0u, 65535u));
  app.add_flag("--no-xms", options.noXms, "No XMS driver: the sound console stops at its check")
      ->excludes(xmsKb);
  frontend::AddCardOptions(app, options.card);
}

// The command line into `options`; the exit code when the program ends here: 0 after --help and
// --version, 2 for a command line refused.
std::optional<int> ReadCommandLine(int argc, char** argv, Options& options) {
  CLI::App app{"zorvan - a 1998 intro with wavetable music on an emulated PC"};
  app.set_version_flag("--version", std::string("zorvan ") + ZORVAN_VERSION);
  AddFrontendOptions(app, options);
  AddDumpOptions(app, options);
  AddRunOptions(app, options);
  AddRecordingOptions(app, options);
  AddMachineOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }
  options.keysGiven = app.count("--keys") > 0;
  return std::nullopt;
}

// --- The outputs -----------------------------------------------------------------------------

// What the command line asks for before anything runs: the key script, the folders of the dumps
// and frames, the console font of the frames. Exit code 2 when one of them cannot be had.
struct Inputs {
  std::vector<frontend::KeyEvent> keys;
  std::optional<frontend::TextFont> frameFont;
};
std::optional<int> PrepareInputs(const Options& options, Inputs& inputs) {
  std::string keyError;
  std::optional<std::vector<frontend::KeyEvent>> keys =
      frontend::ParseKeyScript(options.keysGiven ? options.keys : "", &keyError);
  if (!keys) {
    std::cerr << "zorvan: --keys: " << keyError << '\n';
    return 2;
  }
  inputs.keys = std::move(*keys);
  for (const std::string& directory : {options.dumpDirectory, options.frameDirectory}) {
    if (directory.empty()) continue;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
      std::cerr << "zorvan: cannot create " << directory << ": " << error.message() << '\n';
      return 2;
    }
  }
  if (!options.frameDirectory.empty()) {
    inputs.frameFont = frontend::LoadPsfFont(frontend::kDefaultFontPath);
    if (!inputs.frameFont) {
      std::cerr << "zorvan: --frames: cannot load the console font " << frontend::kDefaultFontPath << '\n';
      return 2;
    }
  }
  return std::nullopt;
}

// The --frames recorder, a picture of the display every --frame-every seconds of virtual time.
std::unique_ptr<frontend::FrameRecorder> StartFrames(const Options& options, const frontend::TextFont& font,
                                                     machine::Machine& machine) {
  const machine::TimeNs everyNs = std::max<machine::TimeNs>(
      1, std::llround(options.frameEverySeconds * static_cast<double>(machine::kNsPerSecond)));
  auto frames = std::make_unique<frontend::FrameRecorder>(
      machine, options.frameDirectory, everyNs,
      [font, frame = frontend::DisplayFrame{}](machine::Machine& m) mutable {
        frontend::RenderDisplay(m, font, frame);
        return frontend::ToRgbImage(frame);
      });
  machine.AddScheduledDevice(*frames);
  return frames;
}

// --- The host --------------------------------------------------------------------------------

// The host of the chosen frontend, and the same as a window or a terminal where it is one.
struct ShowHost {
  std::unique_ptr<frontend::FrontendHost> host;
  frontend::WindowHost* window = nullptr;
  frontend::TerminalHost* terminal = nullptr;
};
ShowHost MakeHost(Frontend frontend, machine::Machine& machine, const frontend::HostOptions& hostOptions,
                  frontend::SdlDisplay* display, std::ostream& heldErrors) {
  ShowHost show;
  if (frontend == Frontend::kWindow) {
    auto owned = std::make_unique<frontend::WindowHost>(machine, hostOptions, std::cerr, *display);
    show.window = owned.get();
    show.host = std::move(owned);
  } else if (frontend == Frontend::kTerminal) {
    auto owned = std::make_unique<frontend::TerminalHost>(
        machine, hostOptions, heldErrors, STDIN_FILENO, STDOUT_FILENO,
        frontend::TerminalColorsFromEnvironment(std::getenv("COLORTERM")));
    show.terminal = owned.get();
    show.host = std::move(owned);
  } else {
    show.host = std::make_unique<frontend::HeadlessHost>(machine, hostOptions, std::cerr);
  }
  return show;
}

// --- The run ---------------------------------------------------------------------------------

// After the program: the terminal given back and what waited for it said, the dumps' and frames'
// failures reported; `code` turned to 1 by any of them.
int FinishShow(const Options& options, ShowHost& show, const machine::Machine& machine,
               const frontend::FrameRecorder* frames, const std::ostringstream& heldErrors, int code) {
  const std::string dumpFailure = show.host->DumpFailure();
  if (show.terminal != nullptr) {
    const int64_t bytes = show.terminal->BytesWritten();
    show.host.reset();  // the terminal given back
    std::cerr << heldErrors.str();
    if (options.verbose) {
      std::fprintf(stderr, "zorvan: terminal: %lld bytes in %.1f s of virtual time\n",
                   static_cast<long long>(bytes), static_cast<double>(machine.Now()) / 1e9);
    }
  }
  if (!dumpFailure.empty()) {
    std::cerr << "zorvan: " << dumpFailure << '\n';
    code = 1;
  }
  if (frames && !frames->FailedPath().empty()) {
    std::cerr << "zorvan: cannot write frame " << frames->FailedPath() << '\n';
    code = 1;
  }
  return code;
}

// The intro on the machine through its host, watched by `guard`, until it ends; its exit code.
int RunShow(machine::Machine& machine, intro::Intro& intro, ShowHost& show, app::RunGuard& guard) {
  machine.AddScheduledDevice(guard);
  if (show.window != nullptr) show.window->WhilePaused([&guard] { guard.Check(); });
  machine.SetHost(show.host.get());
  const int code = frontend::RunProgram(machine, *show.host, [&] { intro::IntroMain(intro); });
  machine.SetHost(nullptr);
  // Cut short from outside (the terminal host takes its signals itself), the run ends its files
  // as the ending would.
  if (guard.EndedTheRun() || frontend::StopSignals::IsSignalExitCode(code))
    intro::DeleteModuleFileLeftBehind(intro);
  return code;
}

}  // namespace

// An exception out of here is a fault (memory exhausted and the like): terminate reports it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  Options options;
  if (const std::optional<int> ended = ReadCommandLine(argc, argv, options)) return *ended;
  Inputs inputs;
  if (const std::optional<int> refused = PrepareInputs(options, inputs)) return *refused;

  // The terminal shows the picture: what is said on stderr meanwhile waits until it is given back.
  std::ostringstream heldErrors;
  std::ostringstream notes;
  // Before any thread starts (the display's, the sound device's), so that every thread holds
  // them back.
  frontend::StopSignals signals;
  std::unique_ptr<frontend::SdlDisplay> display;
  const Frontend frontend = ChooseFrontend(options, display, notes);
  std::ostream& errors = frontend == Frontend::kTerminal ? static_cast<std::ostream&>(heldErrors) : std::cerr;
  errors << notes.str();
  const bool live = frontend != Frontend::kHeadless;
  if (!live && !options.keysGiven) inputs.keys = *frontend::ParseKeyScript("y@1", nullptr);

  const app::ShowDisk disk(ZORVAN_DATA_FROM_PROGRAM);
  machine::MachineConfig config = MakeConfig(options, live);
  config.currentDirectory = disk.Folder();
  auto machine = std::make_unique<machine::Machine>(std::move(config));
  platform::Platform platform(*machine);
  intro::Intro intro(platform);
  // Before the sound device: its thread must inherit the signals the terminal host takes.
  ShowHost show = MakeHost(frontend, *machine, {options.dumpDirectory, !options.quiet && !live},
                           display.get(), heldErrors);
  AudioOutputs audio;
  if (const std::optional<int> refused = OpenAudio(options, live, *machine, audio, errors)) {
    show.host.reset();  // a terminal given back
    std::cerr << heldErrors.str();
    return *refused;
  }
  if (audio.device && show.window != nullptr) show.window->PaceOn(*audio.device);
  if (audio.device && show.terminal != nullptr) show.terminal->PaceOn(*audio.device);
  show.host->UseKeyScript(std::move(inputs.keys));
  std::unique_ptr<frontend::FrameRecorder> frames;
  if (inputs.frameFont) frames = StartFrames(options, *inputs.frameFont, *machine);
  app::VideoRun video;
  if (!options.videoPath.empty()) {
    if (const std::optional<int> refused = video.Start(options.videoPath, options.videoFramesPerSecond,
                                                       kShowSeconds, *machine, *audio.card)) {
      return *refused;
    }
  }
  app::RunGuard guard(*machine, signals, [&] {
    return (audio.file && audio.file->Error() != frontend::kAudioOk) || video.Failed();
  });
  int code = RunShow(*machine, intro, show, guard);
  if (!FinishAudio(options, audio, errors) && code == 0) code = 1;
  if (!video.Finish(*machine) && code == 0) code = 1;
  // The files are finished: from here a signal ends the program at once, as it normally would.
  signals.Release();
  // A run a signal ended is over at once; else the last screen stays as on the monitor.
  if (display && !frontend::StopSignals::IsSignalExitCode(code)) display->HoldLastScreen(*machine);
  return FinishShow(options, show, *machine, frames.get(), heldErrors, code);
}
