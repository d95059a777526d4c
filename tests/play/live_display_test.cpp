// The live display's parts on songs built for them: the per-channel meters and mutes once IT's
// new-note actions move a channel's notes to other card voices, the song's message, and the
// instrument view's sample counts.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "info.h"
#include "live_mix.h"
#include "player/module_run.h"
#include "status_display.h"
#include "support/it_builder.h"
#include "support/module_builder.h"
#include "support/scratch_folder.h"

namespace zorvan::play {
namespace {

constexpr int kC5 = 60, kD5 = 62;

std::string WriteFile(const test_support::ScratchFolder& folder, const std::string& name,
                      const test_support::Bytes& bytes) {
  const std::string path = (folder / name).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// One channel at speed 3: a loud C-5 whose instrument lets it go on, then a D-5 at volume 0.
// The C-5 goes on on voice 0 in the background, the silent D-5 takes voice 1.
std::string WriteActionsSong(const test_support::ScratchFolder& folder) {
  test_support::ItLayout layout;
  layout.flags |= 0x04;  // instruments
  layout.speed = 3;
  test_support::ItSampleSpec sample;
  for (int i = 0; i < 1000; ++i) sample.values.push_back(i % 20 < 10 ? 100 : -100);
  sample.loop = true;
  sample.loopEnd = 1000;
  layout.samples = {sample};
  test_support::ItInstrumentSpec instrument;
  instrument.newNoteAction = 1;  // go on
  layout.instruments = {instrument};
  layout.cells = {{.row = 0, .note = kC5, .instrument = 1, .volume = 64},
                  {.row = 1, .note = kD5, .instrument = 1, .volume = 0}};
  return WriteFile(folder, "actions.it", test_support::BuildIt(layout));
}

// The voice's volume octave (bits 11-8): 15 is full, below 8 silence to the meter.
int Octave(player::ModuleRun& run, int voice) { return run.Machine().Card().Voice(voice).volume >> 8; }

void RunFor(player::ModuleRun& run, int ms) {
  std::vector<int16_t> frames;
  for (int i = 0; i < ms; ++i) {
    run.Run(machine::kNsPerMs);
    run.TakeFrames(frames);
  }
}

TEST(ChannelMeter, FollowsTheChannelsVoiceAndMuteSilencesItsBackgroundNotes) {
  test_support::ScratchFolder folder;
  player::ModuleRun run;
  ASSERT_EQ(run.Start(WriteActionsSong(folder)), player::PlayerError::kOk);
  player::Player& player = run.PlayerContext();
  RunFor(run, 150);  // past row 1
  ASSERT_EQ(player.engine.backgroundInUse, 1u);
  ASSERT_EQ(player.engine.channels[0].voice, 1);
  EXPECT_GE(Octave(run, 0), 14);  // the C-5 goes on
  EXPECT_LT(Octave(run, 1), 8);
  EXPECT_EQ(ChannelLevel(run.Machine().Card(), player, 0), 0);  // the D-5 is silent

  player.mutedChannels = 1;
  RunFor(run, 80);
  EXPECT_LT(Octave(run, 0), 8) << "the background note is the channel's too";
  EXPECT_LT(Octave(run, 1), 8);

  player.mutedChannels = 0;
  RunFor(run, 80);
  EXPECT_GE(Octave(run, 0), 14) << "unmuted, it comes back";
}

// An IT song's message as its lines; the formats before it, the instrument names up to the last
// one written (trackers' users wrote their messages there), else "no message".
TEST(SongMessage, TheMessageOrTheNamesItWasWrittenIn) {
  test_support::ScratchFolder folder;
  test_support::ItLayout it;
  it.samples.resize(1);
  it.samples[0].values.assign(100, 0);
  it.message = "Made for\rthe \x01test\r\rend";  // a control byte shows as '.'
  test_support::ModLayout named;
  for (const char* name : {"greetings to", "", "everyone", "", ""}) {
    named.samples.emplace_back();
    named.samples.back().name = name;
  }
  test_support::ModLayout blank;
  blank.samples.resize(3);
  const struct {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {WriteFile(folder, "message.it", test_support::BuildIt(it)), {"Made for", "the .test", "", "end"}},
      {WriteFile(folder, "named.mod", test_support::BuildMod(named)), {"greetings to", "", "everyone"}},
      {WriteFile(folder, "blank.mod", test_support::BuildMod(blank)), {"no message"}},
  };
  for (const auto& test : cases) {
    player::ModuleRun run;
    ASSERT_EQ(run.Start(test.file), player::PlayerError::kOk) << test.file;
    EXPECT_EQ(SongMessage(run.Machine(), run.PlayerContext().song), test.lines) << test.file;
  }
}

// The instrument view counts an IT instrument's samples, not its slots: every key plays sample 1
// at C-5 (a slot a key), two keys sample 2, and an instrument of one sample at every key's own
// pitch has one slot.
TEST(InstrumentView, AnItInstrumentCountsEachSampleOnce) {
  test_support::ScratchFolder folder;
  test_support::ItLayout layout;
  layout.flags |= 0x04;  // instruments
  layout.samples.resize(2);
  for (test_support::ItSampleSpec& sample : layout.samples) sample.values.assign(100, 0);
  test_support::ItInstrumentSpec fixed;
  for (unsigned note = 0; note < 120; ++note)
    fixed.noteTable.push_back({note, {kC5, note == 70 || note == 71 ? 2 : 1}});
  test_support::ItInstrumentSpec plain;
  layout.instruments = {fixed, plain};
  player::ModuleRun run;
  ASSERT_EQ(run.Start(WriteFile(folder, "fixed.it", test_support::BuildIt(layout))),
            player::PlayerError::kOk);
  const player::Song& song = run.PlayerContext().song;
  const machine::AddressSpace& memory = run.Machine().Memory();
  const unsigned fixedSlots = player::ReadInstrument(memory, song.instruments[0].Linear()).sampleCount;
  EXPECT_EQ(fixedSlots, 96u);
  EXPECT_EQ(InstrumentSamples(song, 0, fixedSlots), 2u);
  EXPECT_EQ(
      InstrumentSamples(song, 1, player::ReadInstrument(memory, song.instruments[1].Linear()).sampleCount),
      1u);
}

}  // namespace
}  // namespace zorvan::play

namespace zorvan::play {
namespace {

struct Captured final : frontend::AudioSink {
  void Write(std::span<const int16_t> frames, double) override {
    samples.assign(frames.begin(), frames.end());
  }
  std::vector<int16_t> samples;
};

// The live mix: the separation moves each frame's sides about their middle, the volume scales
// the result, and what passes 16 bits is clipped.
TEST(LiveMix, SeparationAndVolume) {
  const struct {
    double separation, gain;
    std::vector<int16_t> out;
  } cases[] = {
      {1, 1, {1000, -200, 32767, 32767, 30000, -30000}},  // as the card gives it
      {0, 1, {400, 400, 32767, 32767, 0, 0}},             // mono: both sides the middle
      {2, 1, {1600, -800, 32767, 32767, 32767, -32768}},  // the sides twice as far apart, clipped
      {1, 2, {2000, -400, 32767, 32767, 32767, -32768}},  // louder
      {1.5, 0.5, {650, -250, 16384, 16384, 22500, -22500}},
  };
  for (const auto& test : cases) {
    Captured next;
    LiveMix mix(next);
    mix.separation = test.separation;
    mix.gain = test.gain;
    const std::vector<int16_t> in{1000, -200, 32767, 32767, 30000, -30000};
    mix.Write(in, 44100);
    EXPECT_EQ(next.samples, test.out) << test.separation << " " << test.gain;
  }
}

}  // namespace
}  // namespace zorvan::play
