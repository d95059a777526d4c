#include "player/engine/pitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player/engine/tables.h"

namespace zorvan::player {
namespace {

TEST(EngineTables, HoldTheirDefiningValues) {
  const int16_t sineStart[] = {0, 6, 13, 19, 25, 31, 38};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(kSineTable[i], sineStart[i]) << i;
  EXPECT_EQ(kSineTable[64], 256);
  EXPECT_EQ(kSineTable[128], 0);
  EXPECT_EQ(kSineTable[192], -256);
  EXPECT_EQ(kRampDownTable[255], -254);
  EXPECT_EQ(kRampUpTable[0], -256);
  EXPECT_EQ(kSquareTable[127], 256);
  EXPECT_EQ(kSquareTable[128], -256);
  EXPECT_EQ(kRandomTable[2], 184);
  for (int16_t v : kRandomTable) {
    EXPECT_GE(v, -256);
    EXPECT_LE(v, 255);
  }
  EXPECT_EQ(kPitchTable[0], 1712);
  EXPECT_EQ(kPitchTable[64], 1616);
  EXPECT_EQ(kPitchTable[767], 857);
  EXPECT_EQ(kPitchTable[768], 856);
  EXPECT_EQ(kSemitoneTable[1813], 0);
  EXPECT_EQ(kSemitoneTable[1712], 0);
  EXPECT_EQ(kSemitoneTable[1711], 1);
  EXPECT_EQ(kSemitoneTable[959], 11);
}

constexpr PitchMode kPeriodMode{false, 4, 27392, 332528};
constexpr PitchMode kLinearMode{true, 4, 27392, 332528};

Channel NoteChannel(uint8_t note, uint8_t relativeNote = 0) {
  Channel channel;
  channel.periodScale = 4096;
  channel.noteOctave = note >> 4;
  channel.noteSemitone = note & 0x0F;
  channel.relativeSemitone = relativeNote & 0x0F;
  channel.relativeOctave = static_cast<int8_t>(static_cast<int8_t>(relativeNote) >> 4);
  return channel;
}

TEST(Pitch, NoteStartsAndMapsBack) {
  struct Case {
    const char* name;
    uint8_t note;
    uint8_t relativeNote;
    uint8_t octave;
    uint8_t semitone;
    uint32_t period;
    bool mapsBack;  // the rounded period still reads as the note
  };
  const Case cases[] = {
      {"C-4", 0x40, 0x00, 4, 0, 1712, true},
      {"A-4 with relative note 13h is C-6", 0x49, 0x13, 6, 0, 428, true},
      {"octave 9 with a higher relative octave stays at 9", 0x90, 0x10, 9, 0, 27392 >> 9, false},
      {"C-0", 0x00, 0x00, 0, 0, 27392, true},
  };
  for (const Case& c : cases) {
    Channel channel = NoteChannel(c.note, c.relativeNote);
    StartNotePitch(channel, kPeriodMode);
    EXPECT_EQ(channel.pitchOctave, c.octave) << c.name;
    EXPECT_EQ(channel.pitchSemitone, c.semitone) << c.name;
    EXPECT_EQ(channel.period, c.period) << c.name;
    EXPECT_EQ(channel.portaTarget, c.period) << c.name;
    EXPECT_EQ(channel.frequency, CardFrequency(332528, c.period)) << c.name;
    if (!c.mapsBack) continue;
    PitchFromPeriod(channel, kPeriodMode);
    EXPECT_EQ(channel.noteOctave, c.note >> 4) << c.name;
    EXPECT_EQ(channel.noteSemitone, c.note & 0x0F) << c.name;
  }
  EXPECT_EQ(CardFrequency(332528, 1712), 194);
  EXPECT_EQ(CardFrequency(332528, 4), 0x44BC);
}

TEST(Pitch, SlidesStopAtTheLimitsOfEachMode) {
  Channel channel = NoteChannel(0x90);
  StartNotePitch(channel, kPeriodMode);
  channel.periodDelta = -100000;
  UpdatePitch(channel, kPeriodMode);
  EXPECT_EQ(channel.period, 4u);
  UpdatePitch(channel, kPeriodMode);
  EXPECT_EQ(channel.period, 4u);

  Channel low = NoteChannel(0x00);
  StartNotePitch(low, kLinearMode);
  low.periodDelta = 5000;
  UpdatePitch(low, kLinearMode);
  EXPECT_EQ(low.pitchOctave, 0);
  EXPECT_EQ(low.pitchSemitone, 0);
  EXPECT_EQ(low.pitchFine, 0);
  EXPECT_EQ(low.period, 27392u);
}

TEST(Pitch, GlissandoSoundsWholeSemitonesWhileThePeriodSlides) {
  Channel channel = NoteChannel(0x40);
  StartNotePitch(channel, kPeriodMode);
  channel.tonePorta = 1;
  channel.glissando = 1;
  std::vector<uint8_t> heard;
  uint32_t lastPeriod = channel.period;
  const uint32_t e4 = NotePeriod(4096, 4, 4);
  while (channel.period > e4) {
    channel.periodDelta = -std::min<int32_t>(8, static_cast<int32_t>(channel.period - e4));
    UpdatePitch(channel, kPeriodMode);
    EXPECT_LT(channel.period, lastPeriod);
    lastPeriod = channel.period;
    EXPECT_EQ(channel.frequency, CardFrequency(332528, NotePeriod(4096, channel.pitchSemitone, 4)));
    if (heard.empty() || heard.back() != channel.pitchSemitone) heard.push_back(channel.pitchSemitone);
  }
  EXPECT_EQ(heard, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Pitch, VibratoRowLeavesTheBasePitchAlone) {
  for (const PitchMode& mode : {kPeriodMode, kLinearMode}) {
    Channel channel = NoteChannel(0x40);
    StartNotePitch(channel, mode);
    const uint32_t period = channel.period;
    const uint16_t frequency = channel.frequency;
    channel.vibratoMode = 1;
    channel.periodDelta = 40;  // a volume-column tone portamento on the same row
    UpdatePitch(channel, mode);
    EXPECT_EQ(channel.pitchSemitone, 0) << mode.linear;
    EXPECT_EQ(channel.pitchFine, 0) << mode.linear;
    EXPECT_EQ(channel.frequency, frequency) << mode.linear;
    EXPECT_NE(channel.vibratoFrequency, frequency) << mode.linear;
    if (!mode.linear) {
      EXPECT_EQ(channel.period, period);
    }
  }
}

}  // namespace
}  // namespace zorvan::player
