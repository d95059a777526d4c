#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gus_fixture.h"
#include "player/gus/card_memory.h"
#include "player/gus/config.h"
#include "player/module_run.h"
#include "player/playback_timer.h"
#include "support/module_builder.h"

namespace zorvan::player {
namespace {

constexpr uint32_t kBuffer = uint32_t{kScratchSegment} << 4;

// The driver and the emulated card together, with no recording: a song of 4 channels, the card
// reset for it with the given DMA channel and interrupt line.
struct CardRig : GusFixture {
  CardRig(uint16_t dma, uint16_t irq) {
    machine.Bus().StopRecording();
    player.gus.Config.dma = dma;
    player.gus.Config.irq = irq;
    player.song.channelCount = 4;
    player.song.songLength = 1;
    player.song.initialSpeed = 6;
    player.song.initialTempo = 125;
    player.song.minPeriod = 4;
    player.song.maxPeriod = 27392;
    ResetCard(player);
  }
};

// Fills the upload buffer with `count` bytes that differ from their neighbours.
std::vector<uint8_t> FillBuffer(machine::AddressSpace& memory, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t k = 0; k < count; ++k) {
    bytes[k] = static_cast<uint8_t>(k * 7 + (k >> 8));
    memory.Write8(kBuffer + k, bytes[k]);
  }
  return bytes;
}

TEST(CardEndToEnd, UploadedSamplesReadBackByteExactFromCardMemory) {
  struct Case {
    const char* what;
    uint16_t dma;  // 0 = programmed I/O
    uint32_t address;
    uint32_t count;  // 65536 as 0
    bool invert;
  };
  const Case cases[] = {
      {"programmed I/O across a bank", 0, 0x3F800, 0x1235, true},
      {"8-bit DMA across a bank", 1, 0x3F800, 0x1234, true},
      {"8-bit DMA of a full buffer", 3, 0x80000, 0x10000, false},
      {"16-bit DMA of a full buffer across a bank", 7, 0xBFFE0, 0x10000, true},
      {"16-bit DMA across a bank", 5, 0x7F800, 0x2000, false},
  };
  for (const Case& c : cases) {
    CardRig rig(c.dma, 7);
    rig.player.gus.UseDma = c.dma != 0 ? 1 : 0;
    const std::vector<uint8_t> bytes = FillBuffer(rig.machine.Memory(), c.count);
    const bool wide = c.dma >= 4;  // 16-bit samples on the word channels
    UploadSample(rig.player, c.address, static_cast<uint16_t>(c.count), wide, c.invert);
    EXPECT_EQ(rig.player.gus.UseDma, c.dma != 0 ? 1 : 0) << c.what;  // no transfer was lost

    const auto dram = rig.machine.Card().Dram();
    uint32_t wrong = 0;
    for (uint32_t k = 0; k < c.count; ++k) {
      // The top bit of each sample: of every byte, or of the high byte of a 16-bit sample.
      const bool flipped = c.invert && (!wide || (k & 1) != 0);
      if (dram[c.address + k] != static_cast<uint8_t>(bytes[k] ^ (flipped ? 0x80 : 0))) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.what;
    // The driver's own read path agrees.
    EXPECT_EQ(ReadCardByte(rig.player, c.address + c.count - 1), dram[c.address + c.count - 1]) << c.what;
  }
}

TEST(CardEndToEnd, CardTimerDrivesTheHandler1250TimesASecond) {
  CardRig rig(1, 7);
  StartPlayback(rig.player, 255, 36, 1);
  rig.machine.Advance(machine::kNsPerSecond);
  EXPECT_NEAR(static_cast<double>(rig.player.gus.InterruptCount), 1250, 2);
  StopPlayback(rig.player);
  rig.machine.Advance(machine::kNsPerSecond / 10);
  EXPECT_EQ(rig.player.gus.InterruptCount, 0u);
}

TEST(CardEndToEnd, PcTimerDrivesTheHandlerAndTheSystemClockKeepsItsPace) {
  CardRig rig(1, 0);
  const uint32_t ticksBefore = rig.machine.BiosServices().TimeOfDay();
  StartPlayback(rig.player, 255, 36, 1);
  rig.machine.Advance(machine::kNsPerSecond);
  EXPECT_NEAR(static_cast<double>(rig.player.gus.InterruptCount), 1000, 2);
  // Every 55th interrupt reaches the system's handler: about 18.2 ticks a second.
  EXPECT_NEAR(static_cast<double>(rig.machine.BiosServices().TimeOfDay() - ticksBefore), 18, 1);
  StopPlayback(rig.player);
  const uint32_t ticksAfterStop = rig.machine.BiosServices().TimeOfDay();
  rig.machine.Advance(machine::kNsPerSecond);
  EXPECT_EQ(rig.player.gus.InterruptCount, 0u);
  EXPECT_NEAR(static_cast<double>(rig.machine.BiosServices().TimeOfDay() - ticksAfterStop), 18, 1);
}

// A one-shot sample of a constant level in a small MOD: once it has played out, its channel is
// silent, and volume changes on it (C20 on row 8, C40 on row 16) do not bring a level back.
TEST(CardEndToEnd, OneShotSampleEndsInSilence) {
  test_support::ModSample sample;
  sample.lengthWords = 128;
  sample.data.assign(256, 100);
  sample.data[0] = 0;  // where the idle voices rest
  test_support::ModLayout layout;
  layout.samples = {sample};
  layout.cells = {{0, 0, 0, 428, 1, 0, 0}, {0, 8, 0, 0, 0, 0xC, 0x20}, {0, 16, 0, 0, 0, 0xC, 0x40}};
  const test_support::Bytes bytes = test_support::BuildMod(layout);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zorvan-one-shot-" + std::to_string(::getpid()) + ".mod");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  ModuleRun run;
  const PlayerError result = run.Start(file.string());
  std::filesystem::remove(file);
  ASSERT_EQ(result, PlayerError::kOk);
  auto render = [&run](double seconds) {
    std::vector<int16_t> frames;
    for (int step = 0; step < static_cast<int>(seconds * 100); ++step) {
      run.Run(10 * machine::kNsPerMs);
      while (run.TakeFrames(frames) != 0) {
      }
    }
    return frames;
  };
  // The note starts on the first row, a row's ticks in, and plays out in about 30 ms.
  const std::vector<int16_t> note = render(0.3);
  EXPECT_GT(*std::max_element(note.begin(), note.end()), 1000);
  const std::vector<int16_t> after = render(2.2);
  ASSERT_GT(after.size(), 2u * 40000);
  EXPECT_EQ(std::count(after.begin(), after.end(), int16_t{0}), static_cast<std::ptrdiff_t>(after.size()));
}

}  // namespace
}  // namespace zorvan::player
