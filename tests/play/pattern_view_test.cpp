// The live player's pattern view: cells written as a tracker writes them, and the row shown as
// playing is the row the engine plays.

#include "pattern_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "player/module_run.h"
#include "support/module_builder.h"
#include "support/scratch_folder.h"

namespace zorvan::play {
namespace {

TEST(PatternView, CellsAsATrackerWritesThem) {
  using player::RowCell;
  namespace fx = player::effect;
  const struct {
    RowCell cell;
    const char* text;
  } cases[] = {
      {RowCell{}, "... .. .. ..."},
      {RowCell{.note = 0x40, .instrument = 0, .effect = fx::SetSpeed, .parameter = 6, .volume = 0x40},
       "C-4 01 40 F06"},
      {RowCell{.note = 0x3B, .instrument = 11, .effect = fx::PatternLoop, .parameter = 2}, "B-3 12 .. E62"},
      {RowCell{.note = player::kKeyOff, .effect = fx::ExtraFinePortaDown, .parameter = 3}, "=== .. .. X23"},
      {RowCell{.effect = fx::SetGlobalVolume, .parameter = 0x20}, "... .. .. G20"},
      {RowCell{.effect = fx::MultiRetrigger, .parameter = 0x82}, "... .. .. R82"},
      {RowCell{.effect = fx::Arpeggio, .parameter = 0x37}, "... .. .. 037"},
  };
  for (const auto& test : cases) EXPECT_EQ(PatternCell(test.cell, false), test.text);
}

// Rows 0-63 at speed 1, each with a note of instrument 1 + row % 3: what the highlighted row
// shows is what the engine took last, wherever playback stands.
TEST(PatternView, TheHighlightedRowIsTheRowTheEnginePlays) {
  test_support::ModLayout layout;
  layout.songLength = 1;
  for (int i = 0; i < 3; ++i) {
    test_support::ModSample sample;
    sample.lengthWords = 100;
    sample.loopLengthWords = 100;
    layout.samples.push_back(sample);
  }
  layout.cells.push_back({.pattern = 0, .row = 0, .channel = 1, .effect = 0xF, .parameter = 1});
  for (unsigned row = 0; row < 64; ++row) {
    layout.cells.push_back(
        {.pattern = 0, .row = row, .period = 428, .instrument = static_cast<uint8_t>(1 + row % 3)});
  }
  test_support::ScratchFolder folder;
  const std::string path = (folder / "rows.mod").string();
  const test_support::Bytes bytes = test_support::BuildMod(layout);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  player::ModuleRun run;
  ASSERT_EQ(run.Start(path), player::PlayerError::kOk);
  std::vector<int16_t> frames;
  run.Run(150 * machine::kNsPerMs);  // row 0 waits 6 ticks for the speed it sets
  run.TakeFrames(frames);
  for (int step = 0; step < 12; ++step) {
    for (int ms = 0; ms < 37; ++ms) {
      run.Run(machine::kNsPerMs);
      run.TakeFrames(frames);
    }
    const unsigned row = run.Row();
    int first = 0;
    const std::vector<std::string> lines = PatternLines(run.PlayerContext(), run.Order(), row, 10, 80, first);
    ASSERT_EQ(lines.size(), 10u);
    int highlighted = 0;
    for (const std::string& line : lines) {
      if (line.rfind("\x1b[7m", 0) != 0) continue;
      ++highlighted;
      char expected[16];
      std::snprintf(expected, sizeof expected, "\x1b[7m%3u ", row);
      EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
      // The instrument the engine's channel took is the one this row names.
      const unsigned instrument = run.PlayerContext().engine.channels[0].instrument + 1u;
      EXPECT_EQ(instrument, 1 + row % 3);
      std::snprintf(expected, sizeof expected, "C-4 \x1b[36m%02u", instrument);
      EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
    EXPECT_EQ(highlighted, 1);
    // The playing row sits in the middle: four rows above it when there are.
    if (row >= 4) {
      EXPECT_EQ(lines[5].rfind("\x1b[7m", 0), 0u);
    }
  }
}

// What the card is told, against what the view shows: rows 0-63 at speed 1, each a note on
// channel 1 of C-4, D-4 or E-4 by row % 3. On the recording bus the last pitch written to voice 0
// is the note sounding; at every look the highlighted row holds that note.
TEST(PatternView, TheHighlightedRowIsTheRowTheCardPlays) {
  test_support::ModLayout layout;
  layout.songLength = 1;
  test_support::ModSample sample;
  sample.lengthWords = 100;
  sample.loopLengthWords = 100;
  layout.samples.push_back(sample);
  layout.cells.push_back({.pattern = 0, .row = 0, .channel = 1, .effect = 0xF, .parameter = 1});
  constexpr uint16_t kPeriods[] = {428, 381, 339};  // C-4, D-4, E-4
  constexpr const char* kNotes[] = {"C-4", "D-4", "E-4"};
  for (unsigned row = 0; row < 64; ++row)
    layout.cells.push_back({.pattern = 0, .row = row, .period = kPeriods[row % 3], .instrument = 1});
  test_support::ScratchFolder folder;
  const std::string path = (folder / "notes.mod").string();
  const test_support::Bytes bytes = test_support::BuildMod(layout);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  player::ModuleRun run;
  ASSERT_EQ(run.Start(path), player::PlayerError::kOk);
  const uint16_t base = run.Machine().Config().gusPort;
  std::vector<machine::BusAccess> log;
  run.Machine().Bus().StartRecording(&log);
  // The pitch the card's voice 0 was last given, from the accesses so far.
  uint8_t voice = 0, reg = 0;
  size_t read = 0;
  uint16_t pitch = 0;
  const auto lastPitch = [&] {
    for (; read < log.size(); ++read) {
      const machine::BusAccess& access = log[read];
      if (access.direction != machine::BusDirection::kWrite) continue;
      if (access.port == base + 0x102) voice = static_cast<uint8_t>(access.value);
      if (access.port == base + 0x103) reg = static_cast<uint8_t>(access.value);
      if (access.port == base + 0x104 && access.width == 16 && voice == 0 && reg == 0x01)
        pitch = access.value;
    }
    return pitch;
  };
  std::vector<int16_t> frames;
  struct Look {
    uint16_t pitch;
    std::string note;  // in the highlighted row
  };
  std::vector<Look> looks;
  run.Run(150 * machine::kNsPerMs);  // row 0 waits 6 ticks for the speed it sets
  for (int step = 0; step < 30; ++step) {
    run.Run(37 * machine::kNsPerMs);
    run.TakeFrames(frames);
    int first = 0;
    for (const std::string& line :
         PatternLines(run.PlayerContext(), run.SoundingOrder(), run.SoundingRow(), 9, 80, first)) {
      // "ESC[7m" and the row number, then the first channel's note.
      if (line.rfind("\x1b[7m", 0) == 0) looks.push_back({lastPitch(), line.substr(4 + 4, 3)});
    }
  }
  run.Machine().Bus().StopRecording();
  ASSERT_EQ(looks.size(), 30u);
  // The three pitches written, lowest first, are the three notes.
  std::set<uint16_t> pitches;
  for (const Look& look : looks) pitches.insert(look.pitch);
  ASSERT_EQ(pitches.size(), 3u);
  for (const Look& look : looks) {
    const auto note = std::distance(pitches.begin(), pitches.find(look.pitch));
    EXPECT_EQ(look.note, kNotes[note]) << "pitch " << look.pitch;
  }
}

}  // namespace
}  // namespace zorvan::play
