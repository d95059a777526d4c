#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "frontend/card_options.h"
#include "frontend/card_tone.h"
#include "frontend/finite_number.h"
#include "info.h"
#include "render.h"

int main(int argc, char** argv) {
  using namespace zorvan;
  CLI::App app{"zorvan-play: loads and plays MOD, S3M and XM modules on an emulated wavetable card"};
  std::vector<std::string> files;
  bool info = false;
  app.add_flag("--info", info, "print what each module loads as, one key: value per line");
  play::PlayOptions play;
  app.add_option("-o,--output", play.output, "render to this WAV (or .flac) file instead of playing");
  app.add_option("--seconds", play.seconds, "how long to play or render (default 60)")
      ->check(frontend::FiniteNumber())
      ->check(CLI::Range(0.0, 86400.0));
  app.add_option("--rate", play.fileRateHz,
                 "rate of the file written: 44100 (default), 48000, or 0 for the card's own")
      ->check(CLI::IsMember({0, 44100, 48000}));
  app.add_option("--tone", play.toneHz,
                 "no module: a sine tone of this many Hz, programmed on the card through its ports")
      ->check(frontend::FiniteNumber())
      ->check(CLI::Range(frontend::kLowestToneHz, frontend::kHighestToneHz));
  int volumeScale = play.playback.volumeScale;
  app.add_option("--volume-scale", volumeScale,
                 "255 (default) scales the volume by the song's channel count; v scales it by "
                 "(v + 16) / 64, so 48 is full and lower values leave loud songs headroom")
      ->check(CLI::Range(0, 255));
  int panSeparation = play.playback.panSeparation;
  app.add_option("--pan-separation", panSeparation,
                 "how far the default pans sit left and right of the centre, -128..127 (default 36)")
      ->check(CLI::Range(-128, 127));
  app.add_option("--gain", play.gainDb,
                 "gain in dB on the card's whole sum, before it is rounded to 16 bits (default: by the "
                 "song's channel count)")
      ->check(frontend::FiniteNumber())
      ->check(CLI::Range(-60.0, 40.0));
  app.add_flag("--card-clip", play.cardClip,
               "the card's own 16-bit output, clipped as the card clips it and as the intro hears it, "
               "instead of the gain stage");
  bool pcTimer = false;
  app.add_flag("--pc-timer", pcTimer, "drive playback from the PC's timer instead of the card's");
  frontend::CardOptions card;
  frontend::AddCardOptions(app, card);
  app.add_option("files", files, "module files");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end with 0; every refused command line with 2.
    return app.exit(error) == 0 ? 0 : 2;
  }
  frontend::ApplyCardOptions(card, play.machine);
  // Whole numbers go through int: CLI11 would read a lone digit into a byte as a character.
  play.playback.volumeScale = static_cast<uint8_t>(volumeScale);
  play.playback.panSeparation = static_cast<int8_t>(panSeparation);
  if (pcTimer) play.playback.useCardTimer = 0;
  if (info) {
    if (files.empty()) {
      std::cerr << "--info needs module files\n";
      return 2;
    }
    return play::PrintModuleInfo(files, play.machine, std::cout);
  }
  if (play.toneHz > 0) {
    if (!files.empty()) {
      std::cerr << "give either --tone or a module\n";
      return 2;
    }
  } else if (files.size() != 1) {
    std::cerr << "give one module to play or render\n";
    return 2;
  }
  if (!files.empty()) play.file = files.front();
  return play.output.empty() ? play::PlayLive(play) : play::RenderToFile(play);
}
