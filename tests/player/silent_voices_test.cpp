// Channels that must fall silent, or come back, as the card plays small built modules: a tremor
// that ends in its silent phase, a voice stopped by a sample offset past the end, a note on a
// sample that has no place on the card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "player/module_run.h"
#include "support/module_builder.h"
#include "support/scratch_folder.h"

namespace zorvan::player {
namespace {

using test_support::Bytes;

// The card's left output over `seconds` of a module, from the moment it was started.
struct Render {
  std::vector<int16_t> left;
  double rateHz = 0;

  // The first frame that is not silent, or the end.
  size_t FirstSound() const {
    const auto it = std::find_if(left.begin(), left.end(), [](int16_t v) { return v != 0; });
    return static_cast<size_t>(it - left.begin());
  }
  // Mean magnitude of the frames in [from, to) seconds after `origin`.
  double Level(size_t origin, double from, double to) const {
    const size_t begin = std::min(left.size(), origin + static_cast<size_t>(from * rateHz));
    const size_t end = std::min(left.size(), origin + static_cast<size_t>(to * rateHz));
    double sum = 0;
    for (size_t k = begin; k < end; ++k) sum += std::abs(left[k]);
    return end > begin ? sum / static_cast<double>(end - begin) : 0;
  }
};

Render RenderModule(const Bytes& bytes, const std::string& name, double seconds,
                    RuleSet rules = RuleSet::kIntro) {
  test_support::ScratchFolder folder;
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ModuleRun run;
  Render render;
  PlaybackSettings settings;
  settings.rules = rules;
  EXPECT_EQ(run.Start((folder / name).string(), settings), PlayerError::kOk);
  std::vector<int16_t> frames;
  for (int step = 0; step < static_cast<int>(seconds * 100); ++step) {
    run.Run(10 * machine::kNsPerMs);
    for (double rate; (rate = run.TakeFrames(frames)) != 0;) render.rateHz = rate;
  }
  for (size_t k = 0; k < frames.size(); k += 2) render.left.push_back(frames[k]);
  return render;
}

// A square wave of +-100 that loops: the same level all the time it plays, starting at +100.
std::vector<int32_t> SquareValues(int count) {
  std::vector<int32_t> values(count);
  for (int k = 0; k < count; ++k) values[k] = (k / 16) % 2 == 0 ? 100 : -100;
  return values;
}

test_support::XmCell XmNote(unsigned row, uint8_t volume, uint8_t effect, uint8_t parameter) {
  test_support::XmCell cell;
  cell.row = row;
  cell.note = 49;  // C-4
  cell.instrument = 1;
  cell.volume = volume;
  cell.effect = effect;
  cell.parameter = parameter;
  cell.fields = static_cast<uint8_t>(0x1B | (volume != 0 ? 0x04 : 0));
  return cell;
}

test_support::XmCell XmEffect(unsigned row, uint8_t effect, uint8_t parameter) {
  test_support::XmCell cell;
  cell.row = row;
  cell.effect = effect;
  cell.parameter = parameter;
  cell.fields = 0x18;
  return cell;
}

// Tremor on 2 / off 3 ticks (T23 and T00 after it) over rows 0-3, 60 ms each, ends in its silent
// phase; rows 4-15 must sound at the instrument's volume again. A tremor begun at volume 0 on row
// 16 goes on over a note with its instrument on row 17: that note sounds at the instrument's
// volume in the tremor's sounding ticks, and at full volume once the tremor ends on row 20.
TEST(SilentVoices, TremorGivesTheChannelItsVolumeBack) {
  constexpr uint8_t kTremor = 0x1D;
  test_support::XmSample sample;
  sample.values = SquareValues(256);
  sample.loopLength = 256;
  sample.loopType = 1;
  test_support::XmInstrument instrument;
  instrument.samples = {sample};
  test_support::XmLayout layout;
  layout.speed = 3;
  layout.patterns[0].rows = 32;
  layout.patterns[0].cells = {XmNote(0, 0, kTremor, 0x23),     XmEffect(1, kTremor, 0),
                              XmEffect(2, kTremor, 0),         XmEffect(3, kTremor, 0),
                              XmNote(16, 0x10, kTremor, 0x23), XmNote(17, 0, kTremor, 0),
                              XmEffect(18, kTremor, 0),        XmEffect(19, kTremor, 0)};
  layout.instruments = {instrument};
  const Render render = RenderModule(test_support::BuildXm(layout), "tremor.xm", 2.0);
  ASSERT_GT(render.rateHz, 0);
  const size_t origin = render.FirstSound();
  constexpr double kRow = 0.060;
  const double afterFirst = render.Level(origin, 6 * kRow, 15 * kRow);
  const double underTremor = render.Level(origin, 18 * kRow, 20 * kRow);
  const double afterSecond = render.Level(origin, 22 * kRow, 31 * kRow);
  EXPECT_GT(afterFirst, 1000);
  EXPECT_NEAR(afterSecond, afterFirst, afterFirst * 0.02);
  // Two effect ticks in five sound.
  EXPECT_GT(underTremor, 0.15 * afterFirst);
  EXPECT_LT(underTremor, 0.6 * afterFirst);
}

Bytes ModWithNotes(std::vector<test_support::ModSample> samples, std::vector<test_support::ModCell> cells) {
  test_support::ModLayout layout;
  layout.samples = std::move(samples);
  layout.cells = std::move(cells);
  return test_support::BuildMod(layout);
}

test_support::ModSample SquareModSample(uint16_t words) {
  test_support::ModSample sample;
  sample.lengthWords = words;
  sample.loopStartWords = 0;
  sample.loopLengthWords = words;
  for (int32_t v : SquareValues(2 * words)) sample.data.push_back(static_cast<uint8_t>(v));
  return sample;
}

// A sample offset at the end of a sample (902 on 512 bytes, row 4) stops the voice: from then on
// the channel is silent, where the voice used to hold the sample's first value (+100) as a level.
// (Silence on this card: volume 0 leaves a trace some 70 dB down.)
TEST(SilentVoices, VoiceStoppedByAnOffsetPastTheEndIsSilent) {
  test_support::ModSample rest;  // the idle voices rest on its zero bytes
  rest.lengthWords = 4;
  rest.data.assign(8, 0);
  const Bytes bytes =
      ModWithNotes({rest, SquareModSample(256)}, {{0, 0, 0, 428, 2, 0, 0}, {0, 4, 0, 428, 2, 9, 0x02}});
  const Render render = RenderModule(bytes, "offset.mod", 1.5);
  const size_t origin = render.FirstSound();
  constexpr double kRow = 0.120;
  const double note = render.Level(origin, 0, 4 * kRow);
  EXPECT_GT(note, 1000);
  EXPECT_LT(render.Level(origin, 4 * kRow + 0.01, 1.4), 0.01 * note);
}

// A one-shot sample of half a second plays; on row 1 an instrument number alone names the looped
// square, or another one-shot. Where the named sample takes over at the end (the MOD tracker's
// rules), the looped one's loop sounds on; else the channel falls silent as the first one ends.
TEST(SilentVoices, SampleSwapAtEndPlaysTheNamedLoop) {
  test_support::ModSample oneShot = SquareModSample(2048);
  oneShot.loopLengthWords = 1;
  const struct {
    RuleSet rules;
    uint8_t named;
    bool sounds;
  } cases[] = {{RuleSet::kIntro, 3, false}, {RuleSet::kTracker, 3, true}, {RuleSet::kTracker, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << RuleSetName(c.rules) << " " << int{c.named});
    test_support::ModSample rest;  // the idle voices rest on its zero bytes
    rest.lengthWords = 4;
    rest.data.assign(8, 0);
    const Bytes bytes = ModWithNotes({rest, oneShot, SquareModSample(256), oneShot},
                                     {{0, 0, 0, 428, 2, 0, 0}, {0, 1, 0, 0, c.named, 0, 0}});
    const Render render = RenderModule(bytes, "swap.mod", 1.5, c.rules);
    const size_t origin = render.FirstSound();
    const double note = render.Level(origin, 0, 0.4);
    EXPECT_GT(note, 1000);
    const double after = render.Level(origin, 0.7, 1.4);
    if (c.sounds) {
      EXPECT_NEAR(after, note, 0.1 * note);
    } else {
      EXPECT_LT(after, 0.01 * note);
    }
  }
}

// A looped square of +-100 whose loop lasts 0.49 s plays; on row 1 an instrument number alone
// names a quieter looped square (+-25). The tracker's rules play the loop out first: the level
// drops only after the loop's end. Naming an empty sample silences the channel; naming the square
// (of volume 0: silent at once) silences the channel; naming the square again on row 8 then
// starts it at once.
TEST(SilentVoices, LoopedSampleSwapsAtTheEndOfItsLoop) {
  test_support::ModSample rest;  // the idle voices rest on its zero bytes
  rest.lengthWords = 4;
  rest.data.assign(8, 0);
  test_support::ModSample quiet = SquareModSample(256);
  for (uint8_t& value : quiet.data) value = static_cast<uint8_t>(static_cast<int8_t>(value) / 4);
  test_support::ModSample empty;
  empty.volume = 0;
  const struct {
    RuleSet rules;
    uint8_t named;
    double afterLoop;  // level from 0.6 s on, against the note's
  } cases[] = {{RuleSet::kTracker, 3, 0.25}, {RuleSet::kTracker, 4, 0}, {RuleSet::kIntro, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << RuleSetName(c.rules) << " " << int{c.named});
    const Bytes bytes = ModWithNotes({rest, SquareModSample(2048), quiet, empty},
                                     {{0, 0, 0, 428, 2, 0, 0},
                                      {0, 1, 0, 0, c.named, 0, 0},
                                      {0, 8, 0, 0, c.named == 4 ? uint8_t{2} : c.named, 0, 0}});
    const Render render = RenderModule(bytes, "swap.mod", 1.4, c.rules);
    const size_t origin = render.FirstSound();
    const double note = render.Level(origin, 0, 0.1);
    EXPECT_GT(note, 1000);
    if (c.named == 3) {
      EXPECT_NEAR(render.Level(origin, 0.15, 0.45), note, 0.05 * note);
    }
    EXPECT_NEAR(render.Level(origin, 0.6, 0.9), c.afterLoop * note, 0.05 * note);
    if (c.named == 4) {
      EXPECT_NEAR(render.Level(origin, 1.0, 1.3), note, 0.05 * note);
    }
  }
}

// Eight samples of 128 KB (a level of 100) fill the card; a ninth gets no place. A note on it
// starts no voice, where the voice used to rest on the card's first byte at the note's volume.
TEST(SilentVoices, SampleWithoutAPlaceOnTheCardIsSilent) {
  test_support::ModSample big;
  big.lengthWords = 0xFFFF;
  big.data.assign(2u * 0xFFFF, 100);
  const std::vector<test_support::ModSample> samples(9, big);
  const double placed =
      RenderModule(ModWithNotes(samples, {{0, 0, 0, 428, 1, 0, 0}}), "placed.mod", 1.0).Level(0, 0.5, 1.0);
  const double unplaced =
      RenderModule(ModWithNotes(samples, {{0, 0, 0, 428, 9, 0, 0}}), "full.mod", 1.0).Level(0, 0.5, 1.0);
  EXPECT_GT(placed, 1000);
  EXPECT_LT(unplaced, 0.02 * placed);
}

}  // namespace
}  // namespace zorvan::player
