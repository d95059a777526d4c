// The card passes after a tick, on the recording bus: which voice operations, with which values,
// in which order.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine_fixture.h"
#include "player/gus/voice.h"
#include "support/card_script.h"

namespace zorvan::player::test {
namespace {

constexpr uint16_t kPort = 0x220;

struct PassFixture : ::testing::Test, EngineRig {
  // The accesses the given driver calls make on a card of their own.
  std::vector<machine::BusAccess> Expected(const std::function<void(Player&)>& calls) {
    EngineRig other;
    other.player.gus = player.gus;
    std::vector<machine::BusAccess> log;
    other.machine.Bus().StartRecording(&log);
    calls(other.player);
    return log;
  }
  std::vector<machine::BusAccess> Recorded(const std::function<void(Player&)>& pass) {
    std::vector<machine::BusAccess> log;
    machine.Bus().StartRecording(&log);
    pass(player);
    machine.Bus().StopRecording();
    return log;
  }
  static void DropTimes(std::vector<machine::BusAccess>& log) {
    for (auto& access : log) access.timeNs = 0;
  }
};

TEST_F(PassFixture, VoicePassesFollowTheTick) {
  song.channelCount = 2;
  song.initialSpeed = 2;
  SampleRecord looped = PlainSample(32);
  looped.cardStart = 0x2000;
  looped.loopStart = 0x100;
  looped.loopMode = 1;
  AddSampleInstrument(PlainSample());
  AddSampleInstrument(looped);
  AddPattern({{{0, Note(0x40, 0, effect::SampleOffset, 1)}, {1, Note(0x30, 1)}}}, 4);
  StartAndPlayFirstRow();
  player.gus.Config.port = kPort;
  const auto& table = player.gus.ScaledVolumeTable;

  auto ramp = Recorded(RampDownPass);
  auto expectedRamp = Expected([&](Player& p) {
    SelectVoice(p, 0);
    RampVoiceToSilence(p, table[0]);
    SelectVoice(p, 1);
    RampVoiceToSilence(p, table[0]);
  });
  DropTimes(ramp);
  DropTimes(expectedRamp);
  EXPECT_EQ(ramp, expectedRamp);

  const uint16_t f0 = Ch(0).frequency;
  const uint16_t f1 = Ch(1).frequency;
  auto update = Recorded(VoiceUpdatePass);
  auto expectedUpdate = Expected([&](Player& p) {
    SelectVoice(p, 0);
    PrepareVoice(p, 0x1000 + 0x100, 0x1000 + 0x4000, 0x1000);
    RampVoiceVolume(p, table[0], table[256]);
    SetVoiceFrequency(p, f0);
    SelectVoice(p, 1);
    PrepareVoice(p, 0x2000, 0x2000 + 0x4000, 0x2100);
    RampVoiceVolume(p, table[0], table[128]);
    SetVoiceFrequency(p, f1);
    SelectVoice(p, 0);
    StartVoice(p, VoiceMode(0, false));
    SelectVoice(p, 1);
    StartVoice(p, VoiceMode(1, false));
  });
  DropTimes(update);
  DropTimes(expectedUpdate);
  EXPECT_EQ(update, expectedUpdate);
  EXPECT_EQ(Ch(0).voiceAction, 0);
  EXPECT_EQ(Ch(0).sentFrequency, f0);

  // A tick that changes nothing sends only the volume.
  PlayerTick(player);
  auto quiet = Recorded(VoiceUpdatePass);
  auto expectedQuiet = Expected([&](Player& p) {
    SelectVoice(p, 0);
    RampVoiceVolume(p, table[256], table[256]);
    SelectVoice(p, 1);
    RampVoiceVolume(p, table[128], table[128]);
    SelectVoice(p, 0);
    SelectVoice(p, 1);
  });
  DropTimes(quiet);
  DropTimes(expectedQuiet);
  EXPECT_EQ(quiet, expectedQuiet);
}

// A listener's mute holds the channel's voice at silence while the song runs on, and both ways
// the card ramps from the volume it really has.
TEST_F(PassFixture, MutedChannelRampsToSilenceAndBack) {
  song.channelCount = 2;
  song.initialSpeed = 2;
  AddSampleInstrument(PlainSample());
  AddPattern({{{0, Note(0x40, 0)}, {1, Note(0x40, 0)}}}, 4);
  StartAndPlayFirstRow();
  VoiceUpdatePass(player);
  player.gus.Config.port = kPort;
  const auto& table = player.gus.ScaledVolumeTable;
  const auto volumes = [&](uint16_t from0, uint16_t to0) {
    return Expected([&](Player& p) {
      SelectVoice(p, 0);
      RampVoiceVolume(p, from0, to0);
      SelectVoice(p, 1);
      RampVoiceVolume(p, table[256], table[256]);
      SelectVoice(p, 0);
      SelectVoice(p, 1);
    });
  };
  struct Step {
    uint32_t muted;
    uint16_t from;
    uint16_t to;
  };
  const Step steps[] = {
      {1, table[256], table[0]},  // muted: down from where it plays
      {1, table[0], table[0]},    // held at silence
      {0, table[0], table[256]},  // unmuted: up from silence
      {0, table[256], table[256]},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.muted);
    player.mutedChannels = step.muted;
    PlayerTick(player);
    auto update = Recorded(VoiceUpdatePass);
    auto expected = volumes(step.from, step.to);
    DropTimes(update);
    DropTimes(expected);
    EXPECT_EQ(update, expected);
  }
  EXPECT_EQ(Ch(0).volumeLevel, 256);  // the engine's own level never saw the mute
}

}  // namespace
}  // namespace zorvan::player::test
