// The vector mixers against the plain loop they stand in for: the same voices on cards held to
// each loop must give the same bytes.

#include <gtest/gtest.h>

#include <vector>

#include "machine/gf1/mixer_avx2.h"
#include "machine/gf1/mixer_avx512.h"
#include "support/gf1_ports.h"

namespace zorvan::machine {
namespace {

using testing::Gf1Ports;

struct PathCase {
  const char* name;
  Gf1Ports::VoiceSetup voice;
  uint8_t rampControl = 0x03;  // 03h: no ramp
  uint8_t rampRate = 0x21;     // an increment of 33 every frame
};

// 8-bit voices sit at 100h-700h and at the top of memory (whose last byte interpolates towards
// the copy of byte 0); 16-bit ones at words 80h-380h and across the end of bank 0 (word 1FFFFh
// is followed by word 0 of its bank). Steps from a fraction of a sample to many samples a frame
// cover the shuffled fetches from one, two and four 16-byte tables and the gathered one: 2048,
// 4388 and 9069 are the last steps of each table count for bytes, 877, 2048 and 4388 for words.
// Ramps step every 1, 8, 64 and 512 frames, loop, reverse or stop at their bounds, on both sides,
// while the voice runs, stops or turns.
const PathCase kCases[] = {
    {"BytesSlowLoop", {.start = 0x100, .loop = 0x180, .end = 0x700, .frequency = 300}},
    {"BytesUnitStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 1024}},
    {"BytesLastShuffledStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 2048}},
    {"BytesFirstTwoTableStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 2049}},
    {"BytesTwoTableStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 2900}},
    {"BytesLastTwoTableStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 4388}},
    {"BytesFirstFourTableStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 4389}},
    {"BytesLastFourTableStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 9069}},
    {"BytesFirstGatheredStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 9070}},
    {"BytesFourTablesDownwards",
     {.start = 0x6F0, .loop = 0x100, .end = 0x700, .frequency = 8000, .mode = 0x48}},
    {"BytesFourTablesAtTopOfMemory", {.start = 0xFFF00, .loop = 0xFFF00, .end = 0xFFFFF, .frequency = 9000}},
    {"BytesFastStep", {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 31000}},
    {"BytesPingPong", {.start = 0x100, .loop = 0x140, .end = 0x700, .frequency = 1900, .mode = 0x18}},
    {"BytesPingPongFast", {.start = 0x100, .loop = 0x140, .end = 0x700, .frequency = 9000, .mode = 0x18}},
    {"BytesDownwards", {.start = 0x6F0, .loop = 0x100, .end = 0x700, .frequency = 1500, .mode = 0x48}},
    {"BytesOneShot", {.start = 0x100, .loop = 0x100, .end = 0x300, .frequency = 700, .mode = 0x00}},
    {"BytesTopOfMemory", {.start = 0xFFF00, .loop = 0xFFF00, .end = 0xFFFFF, .frequency = 1100}},
    {"BytesRampingUp",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 1337, .volume = 0x4000},
     0x08},
    {"BytesRampingWhileStopped",
     {.start = 0x200, .loop = 0x200, .end = 0x200, .frequency = 0, .volume = 0x4000, .mode = 0x03},
     0x18},
    {"BytesRampBackAndForthCentred",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 3100, .volume = 0x4000, .pan = 7},
     0x18},
    {"BytesRampStopsAtItsTop",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 1700, .volume = 0x4000, .pan = 15},
     0x00},
    {"BytesRampDownStopsAtItsFloor",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 5000, .volume = 0xC000, .pan = 4},
     0x60,
     0x1F},
    {"BytesRampEveryEighthFrame",
     {.start = 0x100,
      .loop = 0x120,
      .end = 0x700,
      .frequency = 2500,
      .volume = 0x4000,
      .pan = 11,
      .mode = 0x18},
     0x18,
     0x45},
    {"BytesRampEverySixtyFourthFrame",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 900, .volume = 0x4000, .pan = 9},
     0x08,
     0xBF},
    {"BytesRampEvery512thFrame",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 1200, .volume = 0x4000, .pan = 13},
     0x18,
     0xFF},
    {"BytesRampingGathered",
     {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 12000, .volume = 0x4000, .pan = 5},
     0x18},
    {"BytesRampOutlivesItsOneShotVoice",
     {.start = 0x100,
      .loop = 0x100,
      .end = 0x400,
      .frequency = 4000,
      .volume = 0x4000,
      .pan = 3,
      .mode = 0x00},
     0x18},
    {"BytesRampRollsOverTheEnd",
     {.start = 0x100,
      .loop = 0x100,
      .end = 0x400,
      .frequency = 2100,
      .volume = 0x4000,
      .pan = 12,
      .mode = 0x00},
     0x1C},
    {"WordsSlowLoop", {.start = 0x80, .loop = 0x90, .end = 0x380, .frequency = 500, .mode = 0x0C}},
    {"WordsFastStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 6000, .mode = 0x0C}},
    {"WordsPingPong", {.start = 0x80, .loop = 0x100, .end = 0x380, .frequency = 2300, .mode = 0x1C}},
    {"WordsAcrossBankEnd",
     {.start = 0x1FF00, .loop = 0x1FF00, .end = 0x20040, .frequency = 900, .mode = 0x0C}},
    {"WordsLastOneTableStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 877, .mode = 0x0C}},
    {"WordsFirstTwoTableStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 878, .mode = 0x0C}},
    {"WordsLastTwoTableStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 2048, .mode = 0x0C}},
    {"WordsFirstFourTableStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 2049, .mode = 0x0C}},
    {"WordsLastFourTableStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 4388, .mode = 0x0C}},
    {"WordsFirstGatheredStep", {.start = 0x80, .loop = 0x80, .end = 0x380, .frequency = 4389, .mode = 0x0C}},
    {"WordsDownwards", {.start = 0x370, .loop = 0x80, .end = 0x380, .frequency = 3500, .mode = 0x4C}},
    {"WordsFourTablesAcrossBankEnd",
     {.start = 0x1FF00, .loop = 0x1FF00, .end = 0x20040, .frequency = 4000, .mode = 0x0C}},
    // Short loops over the end of the bank, so many groups end on its last word.
    {"WordsShortLoopsAcrossBankEnd",
     {.start = 0x1FFC0, .loop = 0x1FFC0, .end = 0x2000C, .frequency = 1500, .volume = 0xA000, .mode = 0x0C}},
    {"WordsShortLoopsAcrossBankEndSlowly",
     {.start = 0x1FFE0, .loop = 0x1FFE0, .end = 0x20005, .frequency = 700, .volume = 0xA000, .mode = 0x0C}},
    {"WordsAtTopOfMemory",
     {.start = 0xFFF80, .loop = 0xFFF80, .end = 0xFFFFF, .frequency = 3000, .mode = 0x0C}},
    {"WordsRampingGathered",
     {.start = 0x80,
      .loop = 0x80,
      .end = 0x380,
      .frequency = 7000,
      .volume = 0x4000,
      .pan = 10,
      .mode = 0x0C},
     0x18},
    {"WordsRampingAcrossBankEnd",
     {.start = 0x1FF00,
      .loop = 0x1FF00,
      .end = 0x20040,
      .frequency = 1300,
      .volume = 0x4000,
      .pan = 6,
      .mode = 0x1C},
     0x18},
};

std::vector<int16_t> RenderCase(const PathCase& c, GusMixer mixer) {
  MachineConfig config;
  config.gusMixer = mixer;
  Machine machine(config);
  Gf1Ports ports(machine);
  ports.PowerUp();
  // A fixed pseudo-random fill of every region a case plays from.
  uint32_t noise = 12345;
  for (const auto& [first, last] : {std::pair{0x0u, 0x800u}, {0x3F800u, 0x40000u}, {0xFFF00u, 0x100000u}}) {
    for (uint32_t address = first; address < last; ++address) {
      noise = noise * 1103515245 + 12345;
      ports.PokeDram(address, static_cast<uint8_t>(noise >> 16));
    }
  }
  ports.StartVoice(0, c.voice);
  ports.StartVoice(1, {.start = 0x100, .loop = 0x100, .end = 0x700, .frequency = 1024, .pan = 15});
  ports.SelectVoice(0);
  ports.Write8(0x06, c.rampRate);
  ports.Write8(0x07, 0x10);
  ports.Write8(0x08, 0xF0);
  ports.Write8(0x0D, c.rampControl);
  ports.Take();
  machine.Advance(200 * kNsPerMs);
  return ports.Take();
}

TEST(Gf1MixerPaths, VectorLoopGivesThePlainLoopsBytes) {
  if (!gf1::Avx2Available()) GTEST_SKIP() << "this processor has no AVX2";
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> plain = RenderCase(c, GusMixer::kScalar);
    ASSERT_GT(plain.size(), 8000u);
    // The fastest loop, and AVX2 where that is AVX-512.
    EXPECT_TRUE(plain == RenderCase(c, GusMixer::kFastest));
    if (gf1::Avx512Available()) {
      EXPECT_TRUE(plain == RenderCase(c, GusMixer::kAvx2));
    }
  }
}

}  // namespace
}  // namespace zorvan::machine
