/*
 * Drives the player's timer start, interrupt handler and stop against a simulated machine, and
 * compares the port traffic with scripted expectations in exact order. The fixture sets up a small
 * song and an IRQ line, and the tests then call StartPlayback, raise interrupts by hand and call
 * StopPlayback. An IRQ of zero leads to the PC timer on vector 8, while a configured line with the
 * card timer requested uses that line's vector. Handlers that stand for the system's must be
 * installed before StartPlayback, because that is when the old vector is saved for chaining and
 * for the later restore.
 */
#include "player/playback_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "gus/gus_fixture.h"
#include "machine/device.h"
#include "player/gus/tables.h"

namespace zorvan::player {
namespace {

// Stands in for the card's IRQ status port, so the handler frame can be driven by calling its
// vector directly.
class IrqStatus final : public machine::IoDevice {
 public:
  // Tests change this to pose as another interrupt source; zero means the timer is not pending.
  uint8_t value = 0x04;  // timer 1 pending
  uint8_t Read8(uint16_t) override { return value; }
  void Write8(uint16_t, uint8_t) override {}
};

// A 4-channel MOD-like song of empty rows, LRRL pans, speed 6, tempo 125.
struct PlaybackFixture : GusFixture {
  explicit PlaybackFixture(uint16_t irq = 0, uint16_t channels = 4) {
    player.gus.Config.irq = irq;
    Song& song = player.song;
    song.channelCount = channels;
    song.songLength = 1;
    song.initialGlobalVolume = 64;
    song.initialSpeed = 6;
    song.initialTempo = 125;
    song.minPeriod = 4;
    song.maxPeriod = 27392;
    for (auto& last : song.patternLastRow) last = 63;
    for (unsigned i = 0; i < song.defaultChannelPanning.size(); ++i) {
      song.defaultChannelPanning[i] = (i % 4 == 1 || i % 4 == 2) ? kPanRight : kPanLeft;
    }
    machine.Bus().Attach(status, kPort + 6, kPort + 6);
    player.gus.FrequencyConstant = 332528;
  }

  // The pans StartPlayback writes for separation 36: left 92 (card 5), right 164 (card 10).
  test::CardScript PanScript() const {
    // The pans lie 36 either side of 128, and the card takes the upper four bits: 92 / 16 gives 5,
    // 164 / 16 gives 10.
    test::CardScript s = Script();
    for (int i = 0; i < player.song.channelCount; ++i) {
      s.Voice(static_cast<uint8_t>(i)).Reg8(0x0C, (i % 4 == 1 || i % 4 == 2) ? 10 : 5);
    }
    return s;
  }

  // Valid only after StartPlayback, which chooses TimerVector; the same call then serves both
  // timer modes.
  void Interrupt() { machine.CallInterrupt(player.gus.TimerVector); }

  IrqStatus status;
};

TEST(StartPlayback, WithoutAnInterruptLineTheCardTimerRequestFallsBackToThePcTimer) {
  PlaybackFixture f(0);
  int previousCalls = 0;
  f.machine.SetVector(0x08, [&] { ++previousCalls; });
  StartPlayback(f.player, 255, 36, 1);
  test::CardScript s = f.PanScript();
  // The divisor goes out low byte first: 0x04A9 is 1193, and the PC timer's 1193182 Hz divided by
  // that gives about 1000 interrupts a second.
  s.In8(0x0).Out8(0x0, 0x01).PortOut8(0x43, 0x36).PortOut8(0x40, 0xA9).PortOut8(0x40, 0x04);
  EXPECT_EQ(f.Compare(s), "");
  EXPECT_EQ(f.player.gus.UseCardTimer, 0);
  EXPECT_EQ(f.player.gus.InterruptRate, 1000);
  // Tempo 125 means 50 ticks a second, so a tick spans 1000 / 50 = 20 interrupts and the increment
  // is 2^32 / 20, rounded down.
  EXPECT_EQ(f.player.gus.TickIncrement, 0x0CCCCCCCu);
  EXPECT_TRUE(f.machine.InterruptsEnabled());

  f.machine.CallInterrupt(0x08);  // the player's handler now sits on vector 8
  EXPECT_EQ(f.player.gus.InterruptCount, 1u);
  EXPECT_EQ(previousCalls, 0);
}

TEST(StartPlayback, CardTimerOnALineOfTheSecondController) {
  PlaybackFixture f(11);
  // Taken before the start, so the expected mask writes can be derived from the state the player
  // found.
  const uint16_t masks = f.machine.Interrupts().MaskBits();
  StartPlayback(f.player, 255, 36, 1);
  test::CardScript s = f.PanScript();
  s.In8(0x0).Out8(0x0, 0x49).Out8(0xB, 5);
  s.PortIn8(0xA1).PortIn8(0x21).PortOut8(0x21, static_cast<uint8_t>(masks));
  s.PortOut8(0xA1, static_cast<uint8_t>((masks >> 8) & ~0x08));
  // Timer 1 counts up from 0xF6 and overflows after 10 steps of 80 microseconds, which is 800
  // microseconds or 1250 interrupts a second.
  s.Reg8(0x46, 0xF6).Reg8(0x45, 0x04).Out8(0x8, 4).Out8(0x9, 1);
  EXPECT_EQ(f.Compare(s), "");
  EXPECT_EQ(f.player.gus.TimerVector, 0x73);
  EXPECT_EQ(f.player.gus.InterruptRate, 1250);
  EXPECT_EQ(f.player.gus.TickIncrement, 0x0A3D70A3u);
  EXPECT_EQ(f.machine.Interrupts().MaskBits() & (1 << 11), 0);

  // Each interrupt acknowledges timer 1, clears voice interrupts and ends at both controllers.
  f.machine.CallInterrupt(0x73);
  // Writing 0 and then 4 to register 0x45 drops the timer 1 enable and arms it again, which clears
  // the pending request. The second controller gets its end of interrupt before the first, as the
  // cascade requires.
  EXPECT_EQ(f.Compare(f.Script()
                          .In8(0x6)
                          .Out8(0x103, 0x45)
                          .Out8(0x105, 0)
                          .Out8(0x105, 4)
                          .ReadReg8(0x8F)
                          .PortOut8(0xA0, 0x20)
                          .PortOut8(0x20, 0x20)),
            "");
  EXPECT_EQ(f.player.gus.InterruptCount, 1u);

  // Not the timer: nothing is counted, the interrupt is still ended.
  f.status.value = 0;
  f.machine.CallInterrupt(0x73);
  EXPECT_EQ(f.Compare(f.Script().In8(0x6).ReadReg8(0x8F).PortOut8(0xA0, 0x20).PortOut8(0x20, 0x20)), "");
  EXPECT_EQ(f.player.gus.InterruptCount, 1u);
}

TEST(StartPlayback, VolumeTableScale) {
  struct Case {
    uint16_t channels;
    uint8_t volumeScale;
    uint16_t full;  // entry 256
  };
  // The full entry is 0x4000 plus a 64th-based share of 0xB7F0. Scale 0 keeps 16/64, giving
  // 0x6DFC; 32 channels at 255 keep 54/64, giving 0xDB32; the other cases keep the whole range.
  for (const Case& c : {Case{4, 255, 0xF7F0}, Case{0, 255, 0xF7F0}, Case{32, 255, 0xDB32},
                        Case{32, 48, 0xF7F0}, Case{4, 0, 0x4000 + (0xB7F0 * 16 >> 6)}}) {
    PlaybackFixture f(0, c.channels);
    StartPlayback(f.player, c.volumeScale, 36, 0);
    EXPECT_EQ(f.player.gus.ScaledVolumeTable[0], 0x4000);
    EXPECT_EQ(f.player.gus.ScaledVolumeTable[256], c.full) << c.channels << " " << int{c.volumeScale};
    StopPlayback(f.player);
  }
  PlaybackFixture f;
  StartPlayback(f.player, 255, 36, 0);
  EXPECT_EQ(f.player.gus.ScaledVolumeTable, VolumeCurve);
}

TEST(PlaybackInterrupt, EveryFiftyFifthPcTimerInterruptGoesToTheSystemsHandler) {
  PlaybackFixture f(0);
  std::vector<uint32_t> chainedAt;
  f.machine.SetVector(0x08, [&] { chainedAt.push_back(f.player.gus.InterruptCount); });
  StartPlayback(f.player, 255, 36, 0);
  f.log.clear();
  for (int i = 0; i < 110; ++i) f.Interrupt();
  // 1000 / 55 is about 18.2 a second, the rate the system's clock handler expects. The count
  // already includes the current interrupt when the old handler runs.
  EXPECT_EQ(chainedAt, (std::vector<uint32_t>{55, 110}));
  int endsOfInterrupt = 0;
  for (const machine::BusAccess& access : f.log) {
    if (access.port == 0x20 && access.direction == machine::BusDirection::kWrite) ++endsOfInterrupt;
  }
  // The two chained interrupts send no end of interrupt themselves, since that is left to the
  // system's handler: 110 - 2 = 108.
  EXPECT_EQ(endsOfInterrupt, 108);
}

TEST(PlaybackInterrupt, TicksFollowThePhaseAndTheCardPassesFollowTheTick) {
  PlaybackFixture f(0);
  StartPlayback(f.player, 255, 36, 0);  // tempo 125 on the PC timer: 0CCCCCCCh per interrupt
  std::vector<int> ticks;
  std::vector<int> voiceSelects;  // voice selections seen per interrupt
  for (int n = 1; n <= 62; ++n) {
    f.log.clear();
    f.Interrupt();
    if (f.player.gus.SubTickCount == 0) ticks.push_back(n);
    int selects = 0;
    for (const machine::BusAccess& access : f.log) {
      if (access.port == GusFixture::kPort + 0x102) ++selects;
    }
    voiceSelects.push_back(selects);
  }
  // The rounded increment leaves 20 steps 16 short of 2^32, so the phase first wraps on interrupt
  // 21. The shortfall grows too slowly to move the spacing of 20 within this run.
  EXPECT_EQ(ticks, (std::vector<int>{21, 41, 61}));
  // Four interrupts after a tick (or after the start) every channel is looked at for its ramp
  // down; one later every voice is updated and then swept again for the starts. Nothing else
  // touches the voices.
  for (int n = 1; n <= 62; ++n) {
    const int afterTick = n < 21 ? n : (n - 21) % 20;
    const int expected = afterTick == 4 ? 4 : afterTick == 5 ? 8 : 0;
    EXPECT_EQ(voiceSelects[n - 1], expected) << "interrupt " << n;
  }
}

TEST(StopPlayback, UndoesAStartThatNoInterruptHasReachedYet) {
  PlaybackFixture f(0);
  int previousCalls = 0;
  f.machine.SetVector(0x08, [&] { ++previousCalls; });
  StartPlayback(f.player, 255, 36, 0);
  f.log.clear();
  StopPlayback(f.player);
  test::CardScript s = f.Script();
  s.Out8(0x0, static_cast<uint8_t>(f.player.gus.SavedMixer | 1));
  // A divisor of zero counts as 65536, which returns the PC timer to its default rate of about
  // 18.2 Hz.
  s.PortOut8(0x43, 0x36).PortOut8(0x40, 0).PortOut8(0x40, 0);
  for (int voice = 3; voice >= 0; --voice) s.Voice(static_cast<uint8_t>(voice)).Reg8(0, 3).Reg8(0x0D, 3);
  EXPECT_EQ(f.Compare(s), "");
  f.machine.CallInterrupt(0x08);
  EXPECT_EQ(previousCalls, 1);  // the system's handler is back

  StopPlayback(f.player);  // a second stop touches nothing
  EXPECT_TRUE(f.log.empty());
  EXPECT_TRUE(f.machine.InterruptsEnabled());
}

TEST(StopPlayback, AfterASecondStartTheSystemsVectorIsStillGivenBack) {
  PlaybackFixture f(0);
  int previousCalls = 0;
  f.machine.SetVector(0x08, [&] { ++previousCalls; });
  StartPlayback(f.player, 255, 36, 0);
  // The second start must not save the player's own handler as the previous one, or stopping would
  // leave vector 8 pointing at the player.
  StartPlayback(f.player, 255, 36, 0);
  StopPlayback(f.player);
  f.machine.CallInterrupt(0x08);
  EXPECT_EQ(previousCalls, 1);
}

TEST(StopPlayback, CardTimerModeMasksTheLineAndRestoresItsVector) {
  PlaybackFixture f(5);
  int previousCalls = 0;
  f.machine.SetVector(0x0D, [&] { ++previousCalls; });
  StartPlayback(f.player, 255, 36, 1);
  f.Interrupt();
  const uint16_t masks = f.machine.Interrupts().MaskBits();
  f.log.clear();
  StopPlayback(f.player);
  test::CardScript s = f.Script();
  s.Out8(0x0, static_cast<uint8_t>(f.player.gus.SavedMixer | 1));
  s.PortIn8(0xA1).PortIn8(0x21).PortOut8(0x21, static_cast<uint8_t>(masks | 0x20));
  s.PortOut8(0xA1, static_cast<uint8_t>(masks >> 8)).Reg8(0x45, 0);
  for (int voice = 3; voice >= 0; --voice) s.Voice(static_cast<uint8_t>(voice)).Reg8(0, 3).Reg8(0x0D, 3);
  EXPECT_EQ(f.Compare(s), "");
  EXPECT_EQ(f.player.gus.InterruptCount, 0u);
  f.machine.CallInterrupt(0x0D);
  EXPECT_EQ(previousCalls, 1);
}

}  // namespace
}  // namespace zorvan::player
