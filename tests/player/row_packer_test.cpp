#include "player/loader/row_packer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "machine/machine.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

struct PackerFixture : ::testing::Test {
  machine::Machine machine;
  platform::Platform platform{machine};
  std::unique_ptr<Player> player = std::make_unique<Player>(platform);
  static constexpr uint32_t kStart = 0x20000;

  void SetUp() override { player->loader.patternWrite = kStart; }

  std::vector<uint8_t> Written() const {
    std::vector<uint8_t> bytes;
    for (uint32_t at = kStart; at < player->loader.patternWrite; ++at)
      bytes.push_back(machine.Memory().Read8(at));
    return bytes;
  }
};

struct PackCase {
  const char* name;
  unsigned channel;
  RowCell cell;
  std::vector<uint8_t> packed;
};

TEST_F(PackerFixture, PacksEachCellKindToItsShortestForm) {
  const PackCase cases[] = {
      {"empty row", 0, RowCell{}, {0x00}},
      {"effect without parameter",
       2,
       RowCell{kNoNote, kNoInstrument, effect::Vibrato, 0, kNoVolume},
       {0x42, 0x04, 0x00}},
      {"volume only", 1, RowCell{kNoNote, kNoInstrument, effect::None, 0, 0x20}, {0x81, 0x20, 0x00}},
      {"note without instrument",
       0,
       RowCell{0x40, kNoInstrument, effect::None, 0, kNoVolume},
       {0x20, 0x40, 0xFF, 0x00}},
      {"parameter with no effect",
       3,
       RowCell{kNoNote, kNoInstrument, effect::None, 0x37, kNoVolume},
       {0x43, 0xFF, 0x37, 0x00}},
      {"everything",
       31,
       RowCell{0x52, 3, effect::SetSpeed, 6, 0x40},
       {0xFF, 0x52, 0x03, 0x8F, 0x06, 0x40, 0x00}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    player->loader.patternWrite = kStart;
    player->song.patternBytes = 0;
    player->song.rowBuffer[c.channel] = c.cell;
    AppendPackedRow(*player);
    EXPECT_EQ(Written(), c.packed);
    EXPECT_EQ(player->song.patternBytes, c.packed.size());
    for (const RowCell& cell : player->song.rowBuffer) EXPECT_TRUE(cell.IsEmpty());
  }
}

TEST_F(PackerFixture, ChannelCountIsHighestChannelWithDataPlusOne) {
  AppendPackedRow(*player);
  EXPECT_EQ(player->song.channelCount, 0);
  player->song.rowBuffer[2].volume = 10;
  AppendPackedRow(*player);
  player->song.rowBuffer[0].note = 0x30;
  AppendPackedRow(*player);
  EXPECT_EQ(player->song.channelCount, 3);
}

TEST_F(PackerFixture, RowsAreFoundByTheirTerminatorsAndDecodeBack) {
  const RowCell a{0x40, 0, effect::PortaUp, 0x10, 0x30};
  const RowCell b{kNoNote, kNoInstrument, effect::Arpeggio, 0, kNoVolume};
  for (int row = 0; row < 64; ++row) {
    if (row == 5) player->song.rowBuffer[7] = a;
    if (row == 6) {
      player->song.rowBuffer[0] = b;
      player->song.rowBuffer[31] = a;
    }
    AppendPackedRow(*player);
  }
  const auto& memory = machine.Memory();
  std::array<RowCell, kMaxChannels> cells{};
  const uint32_t row5 = FindPackedRow(memory, kStart, 5);
  EXPECT_EQ(row5, kStart + 5);
  const uint32_t row6 = DecodePackedRow(memory, row5, cells);
  EXPECT_EQ(cells[7], a);
  cells.fill(RowCell{});
  EXPECT_EQ(FindPackedRow(memory, kStart, 6), row6);
  EXPECT_EQ(DecodePackedRow(memory, row6, cells), FindPackedRow(memory, kStart, 7));
  EXPECT_EQ(cells[0], b);
  EXPECT_EQ(cells[31], a);
  EXPECT_EQ(FindPackedRow(memory, kStart, 64), player->loader.patternWrite);
}

}  // namespace
}  // namespace zorvan::player
