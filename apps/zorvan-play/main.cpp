#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "info.h"

int main(int argc, char** argv) {
  CLI::App app{"zorvan-play: loads and plays MOD, S3M and XM modules on an emulated wavetable card"};
  std::vector<std::string> files;
  bool info = false;
  app.add_flag("--info", info, "print what each module loads as, one key: value per line");
  app.add_option("files", files, "module files")->required();
  CLI11_PARSE(app, argc, argv);
  if (info) return zorvan::play::PrintModuleInfo(files, std::cout);
  std::cerr << "nothing to do: give --info\n";
  return 2;
}
