// IT's envelopes in the engine: the sustain loop that plays in place of the loop while the key is
// down, and the carry that lets a new note go on from the playing note's envelope position.

#include <cmath>
#include <vector>

#include "player/engine/play_rules.h"
#include "player/engine_fixture.h"

namespace zorvan::player::test {
namespace {

constexpr uint8_t kC4 = 0x40, kG4 = 0x47;
constexpr uint8_t kOn = 0x01, kSustain = 0x02, kLoop = 0x04;

struct ItEnvelopeRig : EngineRig {
  ItEnvelopeRig() {
    song.format = ModuleFormat::kIt;
    song.channelVolumes = 1;
    song.keyOffFades = 1;
    song.defaultChannelVolume.fill(64);
    for (auto& slots : song.sampleGlobalVolume) slots.fill(64);
    player.rules = RulesFor(ModuleFormat::kIt, RuleSet::kTracker);
  }
  // A volume envelope of four points 10 ticks apart: 64, 0, 64, 0.
  static EnvelopeBlock Zigzag(uint8_t flags) {
    EnvelopeBlock block;
    block.volEnvFlags = flags;
    block.volEnvPointCount = 4;
    block.volEnvX = {0, 10, 20, 30};
    block.volEnvY = {64, 0, 64, 0};
    return block;
  }
  std::vector<int> Ticks(int count, uint16_t ChannelEnvelope::*field) {
    std::vector<int> values;
    for (int t = 0; t < count; ++t) {
      EngineRig::Ticks(1);
      values.push_back(Ch(0).volEnv.*field);
    }
    return values;
  }
};

// While the key is down the sustain loop (points sustain..sustainEnd, one point a hold) plays, and
// the loop before it is not asked; after the key-off the loop plays. The intro's rules know no
// sustain loop: its loop goes on and its sustain point holds only where the envelope reaches it.
TEST(ItEnvelopes, SustainLoopPlaysInPlaceOfTheLoop) {
  struct Case {
    const char* what;
    uint8_t sustain, sustainEnd, loopStart, loopEnd;
    RuleSet rules;
    std::vector<int> ticks;  // envelope tick at each tick from the 11th on
  };
  const Case cases[] = {
      // The loop 0-1 lies before the sustain point 2: the envelope runs on to it and holds.
      {"hold after the loop", 2, 2, 0, 1, RuleSet::kTracker, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20}},
      {"hold after the loop, intro", 2, 2, 0, 1, RuleSet::kIntro, {2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}},
      // A sustain loop over points 1-2 comes back to point 1 from point 2, both played.
      {"sustain loop", 1, 2, 0, 3, RuleSet::kTracker, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItEnvelopeRig rig;
    rig.player.rules = RulesFor(ModuleFormat::kIt, c.rules);
    EnvelopeBlock block = ItEnvelopeRig::Zigzag(kOn | kSustain | kLoop);
    block.volEnvSustain = c.sustain;
    block.volEnvLoopStart = c.loopStart;
    block.volEnvLoopEnd = c.loopEnd;
    rig.song.envelopeSustainEnd[0] = {c.sustainEnd, 0};
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}});
    rig.song.initialSpeed = 64;
    rig.StartAndPlayFirstRow();
    rig.EngineRig::Ticks(10);
    EXPECT_EQ(rig.Ticks(11, &ChannelEnvelope::tick), c.ticks);
  }
}

// The envelope hears the key-off from the tick after it; then the loop plays, from its start point
// on; where the sustain point lies past the loop, the envelope runs on to its end and goes back to
// the loop's start from there. The last point rests a tick short, as the loop's end.
TEST(ItEnvelopes, KeyOffLeavesTheSustainLoopForTheLoop) {
  struct Case {
    uint8_t loopStart, loopEnd;
    std::vector<int> ticks;  // envelope tick at each tick from the key-off on
  };
  const Case cases[] = {
      {2, 3, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 29, 20}},
      {0, 1, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 29, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.loopStart));
    ItEnvelopeRig rig;
    EnvelopeBlock block = ItEnvelopeRig::Zigzag(kOn | kSustain | kLoop);
    block.volEnvSustain = 2;
    block.volEnvLoopStart = c.loopStart;
    block.volEnvLoopEnd = c.loopEnd;
    rig.song.envelopeSustainEnd[0] = {2, 0};
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddPattern({{{0, Note(kC4)}}, {{0, Note(kKeyOff, kNoInstrument)}}});
    rig.song.initialSpeed = 32;
    rig.StartAndPlayFirstRow();
    rig.EngineRig::Ticks(31);
    EXPECT_EQ(rig.Ch(0).volEnv.tick, 20);  // held at the sustain point
    EXPECT_EQ(rig.Ticks(12, &ChannelEnvelope::tick), c.ticks);
  }
}

// A new note of the instrument playing goes on from its envelope position where the envelope
// carries; not after the key was released, the note was cut, or with another instrument; the
// intro's rules never carry (their envelopes start a tick on).
TEST(ItEnvelopes, EnvelopeCarryByTheRules) {
  struct Case {
    const char* what;
    RowCell between;  // on the row before the second note
    uint8_t carry;
    uint8_t secondInstrument;
    RuleSet rules;
    uint16_t tick;  // of the volume envelope on the second note's row: 8 carried on, else anew
  };
  const RowCell none = {kNoNote, kNoInstrument, effect::None, 0, kNoVolume};
  const Case cases[] = {
      {"carried", none, 1, 0, RuleSet::kTracker, 8},
      {"no carry flag", none, 0, 0, RuleSet::kTracker, 0},
      {"other instrument", none, 1, 1, RuleSet::kTracker, 0},
      {"intro rules", none, 1, 0, RuleSet::kIntro, 1},
      {"after a key-off", Note(kKeyOff, kNoInstrument), 1, 0, RuleSet::kTracker, 0},
      {"after a key-off and an instrument number", Note(kKeyOff, 0), 1, 0, RuleSet::kTracker, 0},
      {"after a note cut", Note(kNoteCut, kNoInstrument), 1, 0, RuleSet::kTracker, 0},
      {"after a cut effect",
       {kNoNote, kNoInstrument, effect::NoteCut, 0x01, kNoVolume},
       1,
       0,
       RuleSet::kTracker,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItEnvelopeRig rig;
    rig.player.rules = RulesFor(ModuleFormat::kIt, c.rules);
    rig.song.oldEffects = 1;
    EnvelopeBlock block;
    block.volEnvFlags = kOn;
    block.volEnvPointCount = 2;
    block.volEnvX = {0, 100};
    block.volEnvY = {0, 64};
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
    rig.song.envelopeCarry = {c.carry, c.carry};
    rig.AddPattern({{{0, Note(kC4)}}, {{0, c.between}}, {{0, Note(kG4, c.secondInstrument)}}});
    rig.song.initialSpeed = 4;
    rig.StartAndPlayFirstRow();
    for (int t = 0; t < 8; ++t) {
      VoiceUpdatePass(rig.player);  // the card's pass after each tick
      rig.EngineRig::Ticks(1);
    }
    EXPECT_EQ(rig.Ch(0).volEnv.tick, c.tick);
  }
}

// The pitch envelope bends the sounding pitch by half semitones from 32: 24 steps up an octave
// doubles the card's frequency, in both frequency tables, and at 32 the note's own pitch sounds.
TEST(ItEnvelopes, PitchEnvelopeBendsByHalfSemitones) {
  for (const uint8_t linear : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(linear));
    std::vector<uint16_t> frequencies;
    for (const uint8_t bend : {uint8_t{32}, uint8_t{56}, uint8_t{20}}) {
      ItEnvelopeRig rig;
      rig.song.linearFrequencies = linear;
      rig.song.maxPeriod = 0x7FFF;
      rig.song.minPeriod = 1;
      EnvelopeBlock block;
      rig.AddEnvelopeInstrument(block, EngineRig::PlainSample());
      rig.song.pitchEnvelopes[0] = {kOn, 2, 0, 0, 0, 0, {0, 10}, {bend, bend}};
      rig.AddPattern({{{0, Note(kC4)}}});
      rig.song.initialSpeed = 8;
      rig.StartAndPlayFirstRow();
      rig.EngineRig::Ticks(2);
      frequencies.push_back(rig.Ch(0).frequency);
    }
    EXPECT_GT(frequencies[0], 100);
    EXPECT_NEAR(frequencies[1], 2 * frequencies[0], 2);
    EXPECT_NEAR(frequencies[2], frequencies[0] * std::exp2(-0.5), 2);  // down half an octave
  }
}

}  // namespace
}  // namespace zorvan::player::test
