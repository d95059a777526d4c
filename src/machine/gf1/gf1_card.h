#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/clock.h"
#include "machine/device.h"
#include "machine/dma.h"
#include "machine/gf1/mixer.h"
#include "machine/gf1/timers.h"
#include "machine/gf1/voice.h"
#include "machine/gf1/volume.h"
#include "machine/zeroed_bytes.h"

namespace zorvan::machine {

class Machine;

inline constexpr uint32_t kGf1DramBytes = 0x100000;
// Behind the DRAM: a copy of byte 0 (the byte after the last, wrapping round) and zeros, so the
// mixer may read 64 bytes from any address.
inline constexpr uint32_t kGf1DramPadding = 64;
inline constexpr int kGf1Voices = 32;
inline constexpr int kGf1MinActiveVoices = 14;
// The card's output clock: frames per second = 617400 / active voices (44100 Hz at 14 voices).
inline constexpr int64_t kGf1VoiceClockHz = 617400;

// The GF1 wavetable card at base port P (MachineConfig::gusPort).
//
// Ports: P+0 mixer control (write), P+6 IRQ status, P+8/P+9 timer control index and data,
// P+0Bh IRQ or DMA latch, P+0Fh register control, P+102h voice select, P+103h register select,
// P+104h/P+105h register data (low, high; 8-bit registers live in the high byte), P+107h DRAM
// data. Voice registers 00h-0Dh are written at their number and read at 80h + number.
//
// The card renders lazily: before an access changes what it plays, every frame up to the current
// virtual time joins the mix, so each write lands at its sample; the timer, status and select
// ports leave the frames alone. Frames wait in a buffer until a frontend takes them with
// TakeFrames.
class Gf1Card final : public IoDevice, public ScheduledDevice, public DmaClient {
 public:
  explicit Gf1Card(Machine& machine);

  // Inline, so that each access of a driver's has its own branch to its port's case.
  uint8_t Read8(uint16_t port) override {
    switch (static_cast<uint16_t>(port - base_)) {
      case 0x006:
        return IrqStatus();
      case 0x008:
        return TimerStatus();
      case 0x102:
        return voiceSelect_;
      case 0x103:
        return registerSelect_;
      case 0x104:
        return static_cast<uint8_t>(ReadRegister(registerSelect_));
      case 0x105:
        // The interrupt source, which a timer interrupt reads every period, straight from here.
        if ((registerSelect_ & 0x7F) == 0x0F) return ReadIrqSource();
        return static_cast<uint8_t>(ReadRegister(registerSelect_) >> 8);
      case 0x107:
        return ReadDramData();
      default:
        return 0xFF;  // write-only or unused: the bus floats high
    }
  }
  void Write8(uint16_t port, uint8_t value) override {
    switch (static_cast<uint16_t>(port - base_)) {
      case 0x000:
        return WriteMixerControl(value);
      case 0x008:
        adlibIndex_ = value;
        return;
      case 0x009:
        if (adlibIndex_ == 4) WriteTimerControl(value);
        return;
      case 0x00B:
        return WriteLatch(value);
      case 0x00F:
        registerControl_ = value;
        return;
      case 0x102:
        voiceSelect_ = value & 0x1F;
        return;
      case 0x103:
        registerSelect_ = value;
        return;
      case 0x104:
        dataLow_ = value;
        return;
      case 0x105:
        // The timer enables, which a timer interrupt writes twice every period, straight from here.
        if (registerSelect_ == 0x45) return WriteTimerEnables(value);
        return WriteRegister(registerSelect_, static_cast<uint16_t>(dataLow_ | (value << 8)));
      case 0x107:
        return WriteDram(DramIoAddress(), value);
      default:
        return;
    }
  }
  uint16_t Read16(uint16_t port) override;
  void Write16(uint16_t port, uint16_t value) override;
  // Inline for the usual access, which comes before either timer expires and, while a voice has
  // its interrupt armed, before the next frame is due.
  void AdvanceTo(TimeNs now) override {
    if (now >= nextWorkNs_) CatchUp(now);
  }
  // Inline too: the machine asks the card by its own type, at each of its timer's periods.
  TimeNs NextEventNs() const override {
    const TimeNs next = std::min(timer1_.nextNs, timer2_.nextNs);
    if ((reset_ & 0x01) == 0) return next;  // not running: only the timers count
    // Voice and ramp interrupts fall on a frame; while one is armed the card is visited each frame.
    return (armedVoices_ & ActiveVoiceBits()) != 0 ? std::min(next, nextFrameNs_) : next;
  }
  void ServiceDma(int channel) override;

  // Output: interleaved stereo frames (left, right), 16-bit as the card's DAC puts them out.
  int ActiveVoices() const { return activeVoices_; }
  double OutputRateHz() const { return double(kGf1VoiceClockHz) / activeVoices_; }
  // Renders up to now and moves the oldest waiting frames that share one output rate to `out`
  // (appended); returns that rate, or 0 when no frame is waiting. The rate changes only when the
  // active voice count does, so a caller normally gets everything in one call.
  double TakeFrames(std::vector<int16_t>& out);
  // The same frames as TakeFrames, taken before the DAC clips them to 16 bits: the card's whole
  // sum at 16-bit scale (a player's own gain stage works on these).
  double TakeWideFrames(std::vector<int32_t>& out);
  // Where each finished window of the card's whole sum may go instead of the output: a player's
  // gain stage that makes its samples from the mix in one pass. The mix holds the window's
  // frames, interleaved left/right at full scale 2^24; each stretch's held level (with the
  // rounding term) is still to be added, as the output does; the consumer leaves the mix cleared
  // for the next window. It is called while the card renders, so it must not touch the machine.
  class WindowConsumer {
   public:
    virtual void TakeWindow(double rateHz, std::span<int64_t> mix,
                            std::span<const gf1::HeldStretch> stretches) = 0;

   protected:
    ~WindowConsumer() = default;
  };
  // From now on every window goes to `consumer` (nullptr: to the output again); frames that wait
  // already stay there for TakeFrames and TakeWideFrames.
  void SetWindowConsumer(WindowConsumer* consumer) { windowConsumer_ = consumer; }
  // Renders up to now and finishes the window, to the output or the consumer.
  void FinishWindow();
  // Frames thrown away because nobody took them in time (the buffer keeps about 45 seconds).
  uint64_t DroppedFrames() const { return droppedFrames_; }

  std::span<const uint8_t> Dram() const { return {dram_.data(), kGf1DramBytes}; }
  uint32_t InstalledDramBytes() const { return installedDramBytes_; }
  const gf1::Gf1Voice& Voice(int index) const { return voices_[index & 31]; }
  uint16_t BasePort() const { return base_; }

  // Frames the mix gathers before they become output (about 93 ms at 44100 Hz).
  static constexpr int kWindowFrames = 4096;

 private:
  struct OutputSegment {
    double rateHz;
    size_t samples;
  };

  void CatchUp(TimeNs now);
  void NoteNextWork() {
    const TimeNs frameNs = (armedVoices_ & ActiveVoiceBits()) != 0 ? nextFrameNs_ : kNever;
    nextWorkNs_ = std::min({frameNs, timer1_.nextNs, timer2_.nextNs});
  }
  // A write that may have moved the card's next event earlier tells the machine.
  void NoteNextEvent();

  // Ports and registers (registers.cpp).
  uint16_t ReadRegister(uint8_t reg);
  void WriteRegister(uint8_t reg, uint16_t value);
  // The voice register `reg` of the selected voice; the timers' enables (register 45h).
  void WriteSelectedVoice(uint8_t reg, uint16_t value);
  void WriteTimerEnables(uint8_t byte) {
    timerControl_ = byte;
    // Clearing a timer's enable also takes back its interrupt: that is how it is acknowledged.
    // Nothing else here moves the line, and the driver sets the enable again at once.
    const bool wasRequesting = timer1_.interrupt || timer2_.interrupt;
    if (!(byte & 0x04)) timer1_.interrupt = false;
    if (!(byte & 0x08)) timer2_.interrupt = false;
    if (wasRequesting) UpdateIrq();
  }
  uint16_t ReadVoiceRegister(gf1::Gf1Voice& voice, uint8_t reg) const;
  void WriteVoiceRegister(gf1::Gf1Voice& voice, uint8_t reg, uint16_t value);
  // Bits 4-0 the voice, bit 6 clear for a ramp interrupt, bit 7 clear for a boundary interrupt;
  // reading hands over that voice's interrupts. Inline for the usual read, with none pending.
  uint8_t ReadIrqSource() {
    const uint32_t pending = (waveIrqVoices_ | rampIrqVoices_) & ActiveVoiceBits();
    return pending == 0 ? uint8_t{0xE0} : TakeVoiceIrq(pending);
  }
  uint8_t TakeVoiceIrq(uint32_t pending);
  uint8_t TimerStatus() const {
    const bool t1 = timer1_.expired, t2 = timer2_.expired;
    return static_cast<uint8_t>((t1 || t2 ? 0x80 : 0) | (t1 ? 0x40 : 0) | (t2 ? 0x20 : 0));
  }
  uint8_t ReadDramData() const {
    const uint32_t address = DramIoAddress();
    return address < installedDramBytes_ ? dram_[address] : 0xFF;
  }
  void WriteMixerControl(uint8_t value);
  void WriteLatch(uint8_t value);
  void WriteTimerControl(uint8_t value);
  void Reset();
  void SetActiveVoices(uint8_t value);

  // Interrupts (gf1_card.cpp).
  // P+6: bit 2 timer 1, bit 3 timer 2, bit 5 a boundary, bit 6 a ramp, bit 7 the DMA's terminal
  // count. Without branches: the timer interrupt reads it on every period.
  uint8_t IrqStatus() const {
    const uint32_t active = ActiveVoiceBits();
    return static_cast<uint8_t>(uint8_t{timer1_.interrupt} << 2 | uint8_t{timer2_.interrupt} << 3 |
                                uint8_t{(waveIrqVoices_ & active) != 0} << 5 |
                                uint8_t{(rampIrqVoices_ & active) != 0} << 6 | uint8_t{dmaInterrupt_} << 7);
  }
  int DmaChannel() const;
  // The card drives its line while any of its interrupt conditions stands and the line is open
  // (see OpenIrqLine); the controller sees the rising edge. Inline: a timer interrupt's
  // expiry and acknowledge each come here.
  void UpdateIrq() {
    const int line = IrqStatus() != 0 ? openIrqLine_ : -1;
    if (line != raisedLine_) MoveIrqLine(line);
  }
  void MoveIrqLine(int line);
  // After the reset register, the mixer control or the interrupt latch changed.
  void OpenIrqLine();
  // Sets or clears the voice's bit in armedVoices_ after its state may have changed.
  void UpdateArmed(int index);
  uint32_t ActiveVoiceBits() const { return static_cast<uint32_t>((uint64_t{1} << activeVoices_) - 1); }

  // DRAM and its DMA (dram_dma.cpp).
  uint32_t DramIoAddress() const { return (uint32_t{dramIoHigh_ & 0x0Fu} << 16) | dramIoAddress_; }
  void WriteDram(uint32_t address, uint8_t value);
  void WriteDmaControl(uint8_t value);
  void StopDma();

  // Rendering (output.cpp).
  void RenderTo(TimeNs now);
  void SumHeldVoices();
  void AddHeldLevel();
  void HeldLevelChanges(int index);
  void RenderVoice(int index);
  void RenderMovingVoices();
  void RenderAllVoices();
  // The window to the consumer, else appended to `clipped` as the DAC clips it, else to the
  // output; then a fresh window.
  void FlushWindow(std::vector<int16_t>* clipped = nullptr);
  template <typename Sample>
  void WindowOut(bool sounding, Sample* out);
  void RestartOutputClock(TimeNs now);
  TimeNs FrameDueNs(int64_t frame) const;
  // Moves the oldest segment's frames to `out`, clipped by the DAC for 16-bit samples.
  template <typename Sample>
  double TakeOutput(std::vector<Sample>& out);

  Machine& machine_;
  uint16_t base_;
  ZeroedBytes dram_;  // 1 MB and kGf1DramPadding
  uint32_t installedDramBytes_;
  gf1::MixerPath mixerPath_;
  std::array<gf1::Gf1Voice, kGf1Voices> voices_{};
  uint32_t armedVoices_ = 0;  // a bit for each voice that runs with its boundary interrupt on or
                              // ramps with its ramp interrupt on
  // A bit for each voice whose boundary (wave) or ramp interrupt is pending: the pending bits
  // of the voices' control registers, gathered so that neither the status nor the source read
  // has to scan the voices.
  uint32_t waveIrqVoices_ = 0;
  uint32_t rampIrqVoices_ = 0;

  uint8_t mixerControl_ = 0x03;  // line in and line out off until a driver turns them on
  uint8_t registerControl_ = 0;
  uint8_t irqLatch_ = 0;  // bits 2-0: the line the card's interrupt goes to
  uint8_t dmaLatch_ = 0;  // bits 2-0: the channel its DMA uses
  uint8_t voiceSelect_ = 0;
  uint8_t registerSelect_ = 0;
  uint8_t dataLow_ = 0;  // P+104h, committed with the high byte
  uint8_t reset_ = 0;    // 4Ch: bit 0 run, bit 1 DAC on, bit 2 interrupts on
  uint8_t activeVoicesRegister_ = 0xC0 | (kGf1MinActiveVoices - 1);
  int activeVoices_ = kGf1MinActiveVoices;

  uint8_t timerControl_ = 0;  // 45h: bit 2 timer 1 interrupt, bit 3 timer 2 interrupt
  uint8_t adlibIndex_ = 0;    // P+8
  gf1::Gf1Timer timer1_{.stepNs = 80 * kNsPerUs};
  gf1::Gf1Timer timer2_{.stepNs = 320 * kNsPerUs};

  uint8_t dmaControl_ = 0;   // 41h: bit 0 go, 1 DRAM to host, 2 16-bit channel, 5 interrupt at
                             // terminal count, 6 16-bit data, 7 invert the top bit
  uint16_t dmaStart_ = 0;    // 42h: DRAM address >> 4 (16-bit channels: word form)
  uint32_t dmaAddress_ = 0;  // next DRAM byte of a running transfer
  uint32_t dmaBytes_ = 0;    // bytes moved by it
  int dmaChannel_ = -1;      // the channel a running transfer asked on
  bool dmaInterrupt_ = false;
  uint16_t dramIoAddress_ = 0;
  uint8_t dramIoHigh_ = 0;
  uint8_t samplingControl_ = 0;
  uint8_t samplingRate_ = 0;
  uint8_t joystickTrim_ = 0;
  int raisedLine_ = -1;
  // The line the card's interrupt goes to while interrupts are on in the reset register and the
  // latches are enabled in the mixer control; -1 otherwise.
  int openIrqLine_ = -1;

  // The output clock: frame k after the epoch falls at epoch + k × voices / 617400 s.
  TimeNs epochNs_ = 0;
  int64_t framesSinceEpoch_ = 0;
  TimeNs nextFrameNs_ = FrameDueNs(1);  // when frame framesSinceEpoch_ + 1 is due
  TimeNs nextWorkNs_ = 0;               // no timer expiry and no armed voice's frame is due before this
  // The voices that neither run nor ramp: their summed level (with the rounding term, in mix
  // units), each one's part of it, a bit for each active voice that moves instead, and a bit for
  // each voice whose part must be looked at again before the level is used.
  struct HeldVoices {
    uint32_t stale = ~uint32_t{0};
    int64_t left = int64_t{1} << (gf1::kGainShift - 1);
    int64_t right = int64_t{1} << (gf1::kGainShift - 1);
    uint32_t moving = 0;
    std::array<int64_t, kGf1Voices> voiceLeft{};
    std::array<int64_t, kGf1Voices> voiceRight{};
  };
  HeldVoices held_;
  // The mix of the frames due since the output was last taken, interleaved left/right at full
  // scale 2^24. Each moving voice has been mixed into its first voiceFrames_ frames, the held
  // level into its first heldFrames_.
  std::vector<int64_t> window_ = std::vector<int64_t>(2 * kWindowFrames);
  int windowFrames_ = 0;
  int heldFrames_ = 0;
  std::vector<gf1::HeldStretch> heldStretches_;  // the held level of the first heldFrames_ frames
  int renderedAllTo_ = 0;  // every voice and the held level reached this frame of the window
  std::array<int, kGf1Voices> voiceFrames_{};
  WindowConsumer* windowConsumer_ = nullptr;
  std::vector<int32_t> output_;  // the card's sum at 16-bit scale, before its DAC clips it
  std::vector<OutputSegment> segments_;
  uint64_t droppedFrames_ = 0;
};

}  // namespace zorvan::machine
