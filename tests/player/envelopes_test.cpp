// Key-off, fade-out, envelopes, auto-vibrato and the output panning and level, per tick.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40;

EnvelopeBlock Envelope(std::vector<std::pair<uint16_t, uint8_t>> points, uint8_t flags = 1) {
  EnvelopeBlock block;
  block.volEnvFlags = flags;
  block.volEnvPointCount = static_cast<uint8_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    block.volEnvX[i] = points[i].first;
    block.volEnvY[i] = points[i].second;
  }
  return block;
}

struct EnvelopeRig : EngineRig {
  void Play(const EnvelopeBlock& block, const std::vector<Row>& rows, uint8_t speed = 6) {
    song.format = ModuleFormat::kXm;
    song.initialSpeed = speed;
    AddEnvelopeInstrument(block, PlainSample());
    AddPattern(rows);
    StartAndPlayFirstRow();
  }
  template <typename Field>
  std::vector<int> Values(int ticks, Field ChannelEnvelope::*field) {
    std::vector<int> values;
    for (int t = 0; t < ticks; ++t) {
      Ticks(1);
      values.push_back(Ch(0).volEnv.*field);
    }
    return values;
  }
};

struct EnvelopeFixture : ::testing::Test, EnvelopeRig {};

TEST_F(EnvelopeFixture, VolumeEnvelopeInterpolatesFromTheRowTick) {
  Play(Envelope({{0, 64}, {10, 0}}), {{{0, Note(kC4)}}}, 16);
  EXPECT_EQ(Ch(0).volEnv.value, 58);
  EXPECT_EQ(Values(3, &ChannelEnvelope::value), (std::vector<int>{52, 45, 39}));
  Ticks(6);
  EXPECT_EQ(Ch(0).volEnv.value, 0);
  EXPECT_EQ(Ch(0).volumeLevel, 0);
  Ticks(3);
  EXPECT_EQ(Ch(0).volEnv.value, 0);
}

TEST_F(EnvelopeFixture, SustainHoldsUntilKeyOff) {
  EnvelopeBlock block = Envelope({{0, 64}, {4, 32}, {8, 0}}, 1 | 2);
  block.volEnvSustain = 1;
  Play(block, {{{0, Note(kC4)}}, {}, {{0, Note(kKeyOff, kNoInstrument)}}});
  Ticks(8);
  EXPECT_EQ(Ch(0).volEnv.value, 32);
  EXPECT_EQ(Ch(0).volEnv.point, 1);
  Ticks(4);  // the key-off row
  EXPECT_EQ(Ch(0).keyReleased, 1);
  EXPECT_EQ(Ch(0).volEnv.value, 24);
}

TEST_F(EnvelopeFixture, LoopReturnsAfterTheLoopStart) {
  EnvelopeBlock block = Envelope({{0, 0}, {2, 20}, {4, 40}, {6, 60}}, 1 | 4);
  block.volEnvLoopStart = 1;
  block.volEnvLoopEnd = 3;
  Play(block, {{{0, Note(kC4)}}}, 16);
  // Tick 6 reaches point 3, the last one, where the envelope rests a tick short; the next tick
  // continues one after point 1.
  EXPECT_EQ(Values(7, &ChannelEnvelope::tick), (std::vector<int>{2, 3, 4, 5, 5, 3, 4}));
}

TEST(Envelopes, KeyOffAndFadeout) {
  struct Case {
    const char* name;
    uint8_t flags;
    std::vector<int> volumes;  // key-off row tick, then the next ticks
    std::vector<int> levels;
  };
  const Case cases[] = {
      {"without an envelope the key-off cuts", 0, {0, 0, 0}, {0, 0, 0}},
      {"with an envelope the fade-out runs", 1, {64, 64, 64}, {224, 192, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeRig rig;
    EnvelopeBlock block = Envelope({{0, 64}, {1, 64}}, c.flags);
    block.fadeout = 0x1000;
    rig.Play(block, {{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}, {{0, Note(kC4, kNoInstrument)}}},
             3);
    rig.Ticks(3);
    std::vector<int> volumes = {rig.Ch(0).volume};
    std::vector<int> levels = {rig.Ch(0).volumeLevel};
    for (int t = 0; t < 2; ++t) {
      rig.Ticks(1);
      volumes.push_back(rig.Ch(0).volume);
      levels.push_back(rig.Ch(0).volumeLevel);
    }
    EXPECT_EQ(volumes, c.volumes);
    EXPECT_EQ(levels, c.levels);
    rig.Ticks(1);  // a note without an instrument number: the key stays released
    EXPECT_EQ(rig.Ch(0).keyReleased, 1);
    rig.Ticks(4);
    EXPECT_EQ(rig.Ch(0).fadeoutVolume, c.flags ? 0 : 0x8000);
    rig.Ticks(1);
    EXPECT_EQ(rig.Ch(0).keyReleased, c.flags ? 0 : 1);
    EXPECT_EQ(rig.Ch(0).volume, 0);
  }
}

TEST(Envelopes, PanningEnvelopeMovesTowardsTheEdges) {
  struct Case {
    uint8_t panning;
    uint8_t envelopeValue;
    uint8_t output;
  };
  for (const Case& c : {Case{128, 64, 255}, Case{64, 0, 0}, Case{64, 32, 64}}) {
    EnvelopeRig rig;
    EnvelopeBlock block;
    block.panEnvFlags = 1;
    block.panEnvPointCount = 1;
    block.panEnvY[0] = c.envelopeValue;
    SampleRecord sample = EngineRig::PlainSample();
    sample.panning = c.panning;
    rig.song.format = ModuleFormat::kXm;
    rig.AddEnvelopeInstrument(block, sample);
    rig.AddPattern({{{0, Note(kC4)}}});
    rig.StartAndPlayFirstRow();
    EXPECT_EQ(rig.Ch(0).outputPanning, c.output) << int{c.panning} << " " << int{c.envelopeValue};
  }
}

TEST_F(EnvelopeFixture, AutoVibratoSweepsToFullDepth) {
  EnvelopeBlock block;
  block.autoVibratoType = 2;  // ramp up: a steady value at each position step
  block.autoVibratoSweep = 4;
  block.autoVibratoDepth = 8;
  block.autoVibratoRate = 0;
  Play(block, {{{0, Note(kC4)}}}, 16);
  // Position 0 of the ramp is -256; times depth 8 is -2048, >> 8 gives -8 at full depth.
  std::vector<int> deltas = {Ch(0).autoVibratoDelta};
  for (int t = 0; t < 4; ++t) {
    Ticks(1);
    deltas.push_back(Ch(0).autoVibratoDelta);
  }
  EXPECT_EQ(deltas, (std::vector<int>{-2, -4, -6, -8, -8}));
}

// A note delayed by two ticks on a channel whose earlier note has gone silent: the earlier note
// stays silent on the ticks before, and the delayed one starts its envelope on its own tick.
TEST(Envelopes, DelayedNoteStartsWithItsInstrumentOnItsTick) {
  const Row delayed = {{0, Note(kC4, 0, effect::NoteDelay, 2)}};
  struct Case {
    const char* name;
    std::vector<Row> rows;
    uint16_t fadeout;
  };
  const Case cases[] = {
      {"envelope run down", {{{0, Note(kC4)}}, {}, {}, {}, delayed}, 0},
      {"fade-out ended", {{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}, {}, {}, delayed}, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeRig rig;
    EnvelopeBlock block = Envelope({{0, 64}, {4, 64}, {8, 0}});
    block.fadeout = c.fadeout;
    rig.Play(block, c.rows);
    rig.Ticks(23);  // to the last tick of row 3
    std::vector<int> levels;
    std::vector<int> actions;
    for (int t = 0; t < 10; ++t) {
      rig.Ch(0).voiceAction = 0;
      rig.Ticks(1);
      levels.push_back(rig.Ch(0).volumeLevel);
      actions.push_back(rig.Ch(0).voiceAction);
    }
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 256, 256, 256, 256, 192, 128, 64, 0}));
    EXPECT_EQ(actions, (std::vector<int>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rig.Ch(0).keyReleased, 0);
    EXPECT_EQ(rig.Ch(0).fadeoutVolume, 0x8000);
  }
}

}  // namespace
}  // namespace zorvan::player::test
