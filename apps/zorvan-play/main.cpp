#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "info.h"
#include "render.h"

int main(int argc, char** argv) {
  CLI::App app{"zorvan-play: loads and plays MOD, S3M and XM modules on an emulated wavetable card"};
  std::vector<std::string> files;
  bool info = false;
  app.add_flag("--info", info, "print what each module loads as, one key: value per line");
  zorvan::play::PlayOptions play;
  app.add_option("-o,--output", play.output, "render to this WAV file instead of playing");
  app.add_option("--seconds", play.seconds, "how long to play or render (default 60)")
      ->check(CLI::Range(0.0, 86400.0));
  app.add_option("files", files, "module files")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with 0; anything else is a bad command line.
    return app.exit(error) == 0 ? 0 : 2;
  }
  if (info) return zorvan::play::PrintModuleInfo(files, std::cout);
  if (files.size() != 1) {
    std::cerr << "give one module to play or render\n";
    return 2;
  }
  play.file = files.front();
  return play.output.empty() ? zorvan::play::PlayLive(play) : zorvan::play::RenderToFile(play);
}
