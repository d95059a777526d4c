#include "sound/card_audio.h"

#include <gtest/gtest.h>

#include <vector>

#include "card_tone.h"
#include "machine/machine.h"

namespace zorvan::frontend {
namespace {

// Keeps every frame and the virtual time of every write.
class CollectingSink final : public AudioSink {
 public:
  explicit CollectingSink(machine::Machine& machine) : machine_(machine) {}
  void Write(std::span<const int16_t> frames, double rateHz) override {
    samples.insert(samples.end(), frames.begin(), frames.end());
    writeTimesNs.push_back(machine_.Now());
    EXPECT_EQ(rateHz, 44100);
  }
  std::vector<int16_t> samples;
  std::vector<machine::TimeNs> writeTimesNs;

 private:
  machine::Machine& machine_;
};

TEST(CardAudio, DrainsAtFixedVirtualTimesAndLosesNothingBetweenSteps) {
  machine::Machine stepped;
  play::StartCardTone(stepped, 440);
  const machine::TimeNs startNs = stepped.Now();
  CardAudio audio(stepped, 10 * machine::kNsPerMs);
  CollectingSink sink(stepped);
  audio.AddSink(sink);
  stepped.AddScheduledDevice(audio);
  // The program moves the clock in steps of its own, short and long.
  for (const machine::TimeNs stepNs : {3'000'000, 1, 250'000'000, 6'999'999, 745'000'000})
    stepped.Advance(stepNs);
  audio.Drain();

  machine::Machine whole;
  play::StartCardTone(whole, 440);
  whole.Advance(stepped.Now() - whole.Now());
  std::vector<int16_t> expected;
  ASSERT_EQ(whole.Card().TakeFrames(expected), 44100);

  EXPECT_EQ(sink.samples, expected);
  ASSERT_EQ(sink.writeTimesNs.size(), 101u);  // 100 steps and the last 5 ms
  for (size_t i = 0; i + 1 < sink.writeTimesNs.size(); ++i) {
    EXPECT_EQ(sink.writeTimesNs[i], startNs + machine::TimeNs(i + 1) * 10'000'000) << i;
  }
}

}  // namespace
}  // namespace zorvan::frontend
