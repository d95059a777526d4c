#include "machine/gf1/gf1_card.h"

#include <algorithm>
#include <type_traits>

#include "machine/gf1/mixer_avx2.h"
#include "machine/gf1/mixer_avx512.h"
#include "machine/machine.h"

namespace zorvan::machine {

namespace {

// The interrupt line and DMA channel behind each latch code (bits 2-0 of the latch). Code 1 of
// the interrupt latch is the bus's IRQ 2, which an AT wires to line 9.
constexpr std::array<int, 8> kLatchIrqLines = {-1, 9, 5, 3, 7, 11, 12, 15};
constexpr std::array<int, 8> kLatchDmaChannels = {-1, 1, 3, 5, 6, 7, -1, -1};

constexpr uint8_t kMixerLatchesOn = 0x08;
constexpr uint8_t kMixerIrqLatchNext = 0x40;
constexpr uint8_t kResetRun = 0x01;
constexpr uint8_t kResetInterruptsOn = 0x04;

uint32_t InstalledDram(uint32_t kilobytes) {
  const uint32_t banks = std::clamp<uint32_t>((kilobytes + 255) / 256, 1, 4);
  return banks * 0x40000;
}

// The fastest loop this processor runs that is no faster than `wanted`.
gf1::MixerPath ChooseMixerPath(GusMixer wanted) {
  if (wanted == GusMixer::kFastest && gf1::Avx512Available()) return gf1::MixerPath::kAvx512;
  if (wanted != GusMixer::kScalar && gf1::Avx2Available()) return gf1::MixerPath::kAvx2;
  return gf1::MixerPath::kScalar;
}

}  // namespace

Gf1Card::Gf1Card(Machine& machine)
    : machine_(machine),
      base_(machine.Config().gusPort),
      dram_(kGf1DramBytes + kGf1DramPadding),
      installedDramBytes_(InstalledDram(machine.Config().gusDramKb)),
      mixerPath_(ChooseMixerPath(machine.Config().gusMixer)) {
  machine.AddScheduledDevice(*this);
  segments_.push_back({OutputRateHz(), 0});
  // Port 0 means no card in the machine; its ports would sit on the DMA controller's.
  if (base_ == 0) return;
  machine.Bus().Attach(*this, base_, static_cast<uint16_t>(base_ + 0x0F));
  machine.Bus().Attach(*this, static_cast<uint16_t>(base_ + 0x100), static_cast<uint16_t>(base_ + 0x10F));
}

void Gf1Card::WriteMixerControl(uint8_t value) {
  RenderTo(machine_.Now());
  FlushWindow();  // line out may go on or off here
  mixerControl_ = value;
  OpenIrqLine();
}

void Gf1Card::WriteLatch(uint8_t value) {
  // Register control 0 is the normal latch access; other selections reach board registers that
  // do not change what the card plays.
  if (registerControl_ != 0) return;
  (mixerControl_ & kMixerIrqLatchNext ? irqLatch_ : dmaLatch_) = value;
  OpenIrqLine();
}

uint16_t Gf1Card::Read16(uint16_t port) {
  if (port == base_ + 0x104) return ReadRegister(registerSelect_);
  return IoDevice::Read16(port);
}

void Gf1Card::Write16(uint16_t port, uint16_t value) {
  if (port == base_ + 0x104) {
    dataLow_ = static_cast<uint8_t>(value);
    WriteRegister(registerSelect_, value);
    return;
  }
  IoDevice::Write16(port, value);
}

int Gf1Card::DmaChannel() const { return kLatchDmaChannels[dmaLatch_ & 7]; }

void Gf1Card::OpenIrqLine() {
  const bool open = (reset_ & (kResetRun | kResetInterruptsOn)) == (kResetRun | kResetInterruptsOn) &&
                    (mixerControl_ & kMixerLatchesOn) != 0;
  openIrqLine_ = open ? kLatchIrqLines[irqLatch_ & 7] : -1;
  UpdateIrq();
}

void Gf1Card::MoveIrqLine(int line) {
  if (raisedLine_ >= 0) machine_.Interrupts().LowerLine(raisedLine_);
  if (line >= 0) machine_.Interrupts().RaiseLine(line);
  raisedLine_ = line;
}

void Gf1Card::UpdateArmed(int index) {
  const gf1::Gf1Voice& voice = voices_[index];
  const bool armed = (voice.Running() && (voice.control & gf1::kVoiceIrqEnable)) ||
                     (voice.Ramping() && (voice.rampControl & gf1::kRampIrqEnable));
  const uint32_t bit = uint32_t{1} << index;
  armedVoices_ = armed ? armedVoices_ | bit : armedVoices_ & ~bit;
}

// A write may start a timer, arm a voice's interrupt or restart the output clock.
void Gf1Card::NoteNextEvent() {
  NoteNextWork();
  machine_.NoteDeviceEvent(NextEventNs());
}

void Gf1Card::CatchUp(TimeNs now) {
  // A voice with an armed interrupt is mixed frame by frame, so that its interrupt comes on time.
  if (armedVoices_ & ActiveVoiceBits()) RenderTo(now);
  const bool fired1 = timer1_.AdvanceTo(now, timerControl_ & 0x04);
  const bool fired2 = timer2_.AdvanceTo(now, timerControl_ & 0x08);
  if (fired1 || fired2) UpdateIrq();
  NoteNextWork();
}

void Gf1Card::FinishWindow() {
  RenderTo(machine_.Now());
  AdvanceTo(machine_.Now());
  FlushWindow();
}

template <typename Sample>
double Gf1Card::TakeOutput(std::vector<Sample>& out) {
  RenderTo(machine_.Now());
  AdvanceTo(machine_.Now());
  while (segments_.size() > 1 && segments_.front().samples == 0) segments_.erase(segments_.begin());
  // Usually nothing waits from earlier windows: the window goes out as the DAC's samples in one
  // pass, with no buffer between.
  if constexpr (std::is_same_v<Sample, int16_t>) {
    if (windowConsumer_ == nullptr && segments_.front().samples == 0 && segments_.size() == 1) {
      const size_t before = out.size();
      FlushWindow(&out);
      return out.size() > before ? segments_.front().rateHz : 0;
    }
  }
  FlushWindow();
  while (segments_.front().samples == 0) {
    if (segments_.size() == 1) return 0;
    segments_.erase(segments_.begin());
  }
  const OutputSegment first = segments_.front();
  const auto taken = output_.begin() + static_cast<ptrdiff_t>(first.samples);
  if constexpr (std::is_same_v<Sample, int16_t>) {
    // The DAC clips the sum to 16 bits.
    const size_t at = out.size();
    out.resize(at + first.samples);
    std::transform(output_.begin(), taken, out.begin() + static_cast<ptrdiff_t>(at),
                   [](int32_t level) { return static_cast<int16_t>(std::clamp(level, -32768, 32767)); });
    output_.erase(output_.begin(), taken);
  } else if (out.empty() && taken == output_.end()) {
    // Usually the caller takes everything into an empty buffer: the two trade places (the
    // card's is left empty) and nothing is copied.
    out.swap(output_);
  } else {
    out.insert(out.end(), output_.begin(), taken);
    output_.erase(output_.begin(), taken);
  }
  if (segments_.size() == 1) {
    segments_.front().samples = 0;
  } else {
    segments_.erase(segments_.begin());
  }
  return first.rateHz;
}

double Gf1Card::TakeFrames(std::vector<int16_t>& out) { return TakeOutput(out); }
double Gf1Card::TakeWideFrames(std::vector<int32_t>& out) { return TakeOutput(out); }

}  // namespace zorvan::machine
