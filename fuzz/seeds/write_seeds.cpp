// Writes a small module of each older format the loaders read (STM, MTM, 669, PTM, ULT, OKT,
// FAR), built byte by byte with a looped sample and a note, into a folder: seeds for the fuzz
// targets, which no real file of the shared folders gives.
//   write_seeds FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/module_builder.h"

namespace {

using zorvan::test_support::Bytes;
namespace builder = zorvan::test_support;

constexpr unsigned kPoints = 256;

std::vector<int8_t> SignedRamp() {
  std::vector<int8_t> values(kPoints);
  for (unsigned k = 0; k < kPoints; ++k) values[k] = static_cast<int8_t>(k - 128);
  return values;
}

Bytes UnsignedRamp() {
  Bytes bytes(kPoints);
  for (unsigned k = 0; k < kPoints; ++k) bytes[k] = static_cast<uint8_t>(k);
  return bytes;
}

std::vector<std::pair<std::string, Bytes>> Seeds() {
  builder::StmLayout stm;
  stm.samples = {{.name = "ramp", .data = UnsignedRamp(), .loopStart = 0, .loopEnd = kPoints}};
  stm.cells = {{.note = 0x40, .instrument = 1}};
  builder::MtmLayout mtm;
  mtm.samples = {{.name = "ramp", .data = UnsignedRamp(), .loopStart = 0, .loopEnd = kPoints}};
  builder::Layout669 six;
  six.samples = {{.name = "ramp", .data = UnsignedRamp(), .loopStart = 0, .loopEnd = kPoints}};
  builder::PtmLayout ptm;
  ptm.samples = {{.type = 0x05, .name = "ramp", .values = SignedRamp(), .loopEnd = kPoints}};
  builder::UltLayout ult;
  ult.samples = {{.name = "ramp", .values = SignedRamp(), .loopEnd = kPoints, .flags = 0x08}};
  builder::OktLayout okt;
  okt.samples = {{.name = "ramp", .values = SignedRamp(), .loopLengthWords = kPoints / 2}};
  builder::FarLayout far;
  far.samples = {{.name = "ramp", .values = SignedRamp(), .loopEnd = kPoints, .loopMode = 0x08}};
  return {{"built.stm", BuildStm(stm)}, {"built.mtm", BuildMtm(mtm)}, {"built.669", Build669(six)},
          {"built.ptm", BuildPtm(ptm)}, {"built.ult", BuildUlt(ult)}, {"built.okt", BuildOkt(okt)},
          {"built.far", BuildFar(far)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds FOLDER\n");
    return 2;
  }
  for (const auto& [name, bytes] : Seeds()) {
    std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "write_seeds: cannot write %s in %s\n", name.c_str(), argv[1]);
      return 1;
    }
  }
  return 0;
}
