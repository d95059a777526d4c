#include "machine/gf1/gf1_card.h"

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr uint8_t kDmaGo = 0x01;
constexpr uint8_t kDmaToHost = 0x02;
constexpr uint8_t kDmaWordChannel = 0x04;
constexpr uint8_t kDmaInterruptAtEnd = 0x20;
constexpr uint8_t kDmaWordData = 0x40;
constexpr uint8_t kDmaInvert = 0x80;

}  // namespace

// Memory past the installed size is not there: writes are lost, reads float high.
void Gf1Card::WriteDram(uint32_t address, uint8_t value) {
  if (address >= installedDramBytes_) return;
  // Voices mixed so far read the old byte; one that stands on it is summed again.
  RenderTo(machine_.Now());
  if (renderedAllTo_ != windowFrames_) {
    RenderAllVoices();
    renderedAllTo_ = windowFrames_;
  }
  dram_[address] = value;
  held_.stale = ~uint32_t{0};
  if (address == 0) dram_[kGf1DramBytes] = value;
}

void Gf1Card::WriteDmaControl(uint8_t value) {
  StopDma();
  dmaControl_ = value;
  if (!(value & kDmaGo) || (value & kDmaToHost)) return;  // the card only receives by DMA
  const int channel = DmaChannel();
  if (channel < 0) return;
  // The start register holds the address >> 4; for a 16-bit channel in the word form of the
  // voice addresses, 32-byte steps.
  const uint32_t start = uint32_t{dmaStart_} << 4;
  dmaAddress_ = (value & kDmaWordChannel) ? gf1::WordAddressToByte(start) : start;
  dmaBytes_ = 0;
  dmaChannel_ = channel;
  machine_.Dma().RaiseRequest(channel, *this);
}

void Gf1Card::StopDma() {
  if (dmaChannel_ < 0) return;
  machine_.Dma().DropRequest(dmaChannel_);
  dmaChannel_ = -1;
}

// The controller lets the card pull while the channel is open. Each unit lands in DRAM at once;
// with the invert bit the top bit of every sample (every byte, or the high byte of 16-bit data)
// is flipped on the way.
void Gf1Card::ServiceDma(int channel) {
  if (channel != dmaChannel_) return;
  RenderTo(machine_.Now());
  DmaController& dma = machine_.Dma();
  const bool wordUnits = channel >= 4;
  const uint8_t evenFlip = (dmaControl_ & kDmaInvert) && !(dmaControl_ & kDmaWordData) ? 0x80 : 0;
  const uint8_t oddFlip = (dmaControl_ & kDmaInvert) ? 0x80 : 0;
  while (const auto unit = dma.PullUnit(channel)) {
    const int bytes = wordUnits ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
      const uint8_t byte = static_cast<uint8_t>(unit->value >> (8 * i));
      const uint8_t flip = (dmaBytes_ & 1) ? oddFlip : evenFlip;
      WriteDram(dmaAddress_ & 0xFFFFF, static_cast<uint8_t>(byte ^ flip));
      ++dmaAddress_;
      ++dmaBytes_;
    }
    if (unit->terminalCount) {
      StopDma();
      dmaControl_ &= static_cast<uint8_t>(~kDmaGo);
      if (dmaControl_ & kDmaInterruptAtEnd) dmaInterrupt_ = true;
      UpdateIrq();
      return;
    }
  }
}

}  // namespace zorvan::machine
