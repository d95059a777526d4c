#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "card_tone.h"
#include "hosts/card_options.h"
#include "hosts/finite_number.h"
#include "hosts/stop_signals.h"
#include "info.h"
#include "options.h"
#include "render.h"

namespace {

using namespace zorvan;

// What the command line asks for.
struct Request {
  play::PlayOptions play;
  bool info = false;
  bool json = false;
  bool formatGiven = false;  // --format on the command line
};

// Options read before they go into the play's: whole numbers go through int, as CLI11 would read
// a lone digit into a byte as a character.
struct ReadOptions {
  int volumeScale = 0;
  int panSeparation = 0;
  bool pcTimer = false;
  bool noFit = false;
  std::string rules = "tracker";
  frontend::CardOptions card;
};

void AddOutputOptions(CLI::App& app, Request& request) {
  play::PlayOptions& play = request.play;
  app.add_flag("--info", request.info, "print what each module loads as, one key: value per line");
  app.add_flag("--json", request.json,
               "with --info: one JSON object per file, with instruments, samples and orders");
  app.add_option("-o,--output", play.output,
                 "render to this .wav, .flac or .raw file instead of playing; - writes raw samples "
                 "(signed 16-bit little-endian stereo) to stdout");
  app.add_option("--output-dir", play.outputDir, "render every module to DIR/NAME.wav (or --format)");
  app.add_option("--format", play.format, "with --output-dir: wav (default), flac or raw")
      ->check(CLI::IsMember({"wav", "flac", "raw"}));
  app.add_option("--jobs", play.jobs, "with --output-dir: renders at once (default: one per core)")
      ->check(frontend::NumberRange(1, 256));
}

void AddSongOptions(CLI::App& app, play::PlayOptions& play) {
  app.add_option("--loops", play.loops, "passes of the song to play (default 1; 0 = until stopped)")
      ->check(frontend::NumberRange(0, 1000));
  app.add_option("--seconds", play.seconds, "play or render at most this long")
      ->check(frontend::FiniteNumber())
      ->check(frontend::NumberRange(0, 86400));
  app.add_option("--start-order", play.startOrder, "start at this order instead of 0")
      ->check(frontend::NumberRange(0, 255));
  app.add_option(
         "--subsong", play.subsong,
         "play or render the Nth subsong (0, the default, is the song from order 0; --info lists them)")
      ->check(frontend::NumberRange(0, 255));
  app.add_option("--start", play.startSeconds, "live play: start this many seconds into the song")
      ->check(frontend::FiniteNumber())
      ->check(frontend::NumberRange(0, 86400));
  app.add_option("--fade", play.fadeSeconds, "fade out over the last this many seconds")
      ->check(frontend::FiniteNumber())
      ->check(frontend::NumberRange(0, 3600));
  app.add_flag("--shuffle", play.shuffle, "play the files in a random order");
  app.add_flag("--pattern", play.patternView, "live play: start in the pattern view (key v)");
  app.add_option("--rate", play.fileRateHz,
                 "rate of the file written: 44100 (default), 48000, or 0 for the card's own")
      ->check(CLI::IsMember({0, 44100, 48000}));
  app.add_option("--tone", play.toneHz,
                 "no module: a sine tone of this many Hz, programmed on the card through its ports")
      ->check(frontend::FiniteNumber())
      ->check(frontend::NumberRange(play::kLowestToneHz, play::kHighestToneHz));
}

void AddSoundOptions(CLI::App& app, play::PlayOptions& play, ReadOptions& read) {
  app.add_option("--volume-scale", read.volumeScale,
                 "255 (default) scales the volume by the song's channel count; v scales it by "
                 "(v + 16) / 64, so 48 is full and lower values leave loud songs headroom")
      ->check(frontend::NumberRange(0, 255));
  app.add_option("--pan-separation", read.panSeparation,
                 "how far the default pans sit left and right of the centre, -128..127 (default 36)")
      ->check(frontend::NumberRange(-128, 127));
  app.add_option("--gain", play.gainDb,
                 "gain in dB on the card's whole sum, before it is rounded to 16 bits (default: by the "
                 "song's channel count)")
      ->check(frontend::FiniteNumber())
      ->check(frontend::NumberRange(-60, 40));
  app.add_flag("--card-clip", play.cardClip,
               "the card's own 16-bit output, clipped as the card clips it and as the intro hears it, "
               "instead of the gain stage");
  app.add_flag(
      "--no-fit", read.noFit,
      "place the samples on the card as they stand, leaving out what does not fit, instead of "
      "fitting a song bigger than the card (16-bit samples to 8-bit, then the longest at lower rates)");
  app.add_flag("--pc-timer", read.pcTimer, "drive playback from the PC's timer instead of the card's");
  app.add_option("--rules", read.rules,
                 "the effects' rules: tracker (default; as the tracker that wrote each format plays "
                 "them) or intro (as the intro's own player plays them)")
      ->check(CLI::IsMember({"tracker", "intro"}));
  frontend::AddCardOptions(app, read.card);
}

// The command line into `request`; the exit code when the program ends here: 0 after --help and
// --version, 2 for a command line refused.
std::optional<int> ReadCommandLine(int argc, char** argv, Request& request) {
  CLI::App app{
      "zorvan-play: loads and plays MOD, S3M, XM, IT and older tracker modules on an emulated wavetable "
      "card"};
  app.name(play::kProgramName);
  app.set_version_flag("--version", std::string(play::kProgramName) + " " + ZORVAN_VERSION);
  play::PlayOptions& play = request.play;
  ReadOptions read;
  read.volumeScale = play.playback.volumeScale;
  read.panSeparation = play.playback.panSeparation;  // NOLINT(bugprone-signed-char-misuse): -128..127
  AddOutputOptions(app, request);
  AddSongOptions(app, play);
  AddSoundOptions(app, play, read);
  app.add_option("files", play.files, "module files");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() != 0) std::cerr << play::kProgramName << ": ";
    return app.exit(error) == 0 ? 0 : 2;
  }
  request.formatGiven = app.count("--format") > 0;
  frontend::ApplyCardOptions(read.card, play.machine);
  play.playback.volumeScale = static_cast<uint8_t>(read.volumeScale);
  play.playback.panSeparation = static_cast<int8_t>(read.panSeparation);
  if (read.pcTimer) play.playback.useCardTimer = 0;
  if (read.noFit) play.load.fitToCard = false;
  play.playback.rules = *player::RuleSetNamed(read.rules);
  return std::nullopt;
}

// The module information, the renders or the live play the request asks for; 2 for a request
// whose options do not go together.
int Run(const Request& request) {
  const play::PlayOptions& play = request.play;
  const auto refuse = [](const char* why) {
    std::cerr << play::kProgramName << ": " << why << '\n';
    return 2;
  };
  if (request.json && !request.info) return refuse("--json goes with --info");
  if (request.info) {
    if (play.files.empty()) return refuse("--info needs module files");
    return play::PrintModuleInfo(play, request.json, std::cout);
  }
  // Before any thread starts, so every thread keeps them blocked.
  frontend::StopSignals signals;
  if (play.toneHz > 0 && !play.files.empty()) return refuse("give either --tone or modules");
  if (play.toneHz == 0 && play.files.empty()) return refuse("give a module to play or render");
  if (play.startSeconds > 0 && play.startOrder > 0) return refuse("give either --start or --start-order");
  if (play.subsong > 0 && play.startOrder > 0) return refuse("give either --subsong or --start-order");
  if (play.startSeconds > 0 && (!play.output.empty() || !play.outputDir.empty())) {
    return refuse("--start goes with live play; renders take --start-order");
  }
  if (!play.outputDir.empty()) {
    if (!play.output.empty()) return refuse("give either -o or --output-dir");
    if (play.toneHz > 0) return refuse("--output-dir renders modules, not the tone");
    if (play.loops == 0 && !play.seconds) return refuse("--loops 0 renders for ever: give --seconds too");
    return play::RenderBatch(play, signals);
  }
  if (request.formatGiven)
    return refuse("--format goes with --output-dir; -o takes the format from the file's name");
  if (!play.output.empty()) {
    if (play.files.size() > 1) return refuse("-o takes one module; --output-dir takes several");
    if (play.loops == 0 && !play.seconds) return refuse("--loops 0 renders for ever: give --seconds too");
    return play::RenderToFile(play, signals);
  }
  return play::PlayLive(play, signals);
}

}  // namespace

// An exception out of here is a fault (memory exhausted and the like): terminate reports it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  Request request;
  if (const std::optional<int> ended = ReadCommandLine(argc, argv, request)) return *ended;
  return Run(request);
}
