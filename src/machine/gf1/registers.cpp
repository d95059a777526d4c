#include "machine/gf1/gf1_card.h"

#include <algorithm>
#include <bit>

#include "machine/gf1/volume.h"
#include "machine/machine.h"

namespace zorvan::machine {

using gf1::Gf1Voice;

namespace {

// Registers that take one byte; it is the byte written to (or read from) P+105h.
constexpr bool IsByteRegister(uint8_t reg) {
  switch (reg) {
    case 0x00:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x41:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4B:
    case 0x4C:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint16_t Gf1Card::ReadVoiceRegister(Gf1Voice& voice, uint8_t reg) const {
  switch (reg) {
    case 0x00:
      return voice.control;
    case 0x01:
      return voice.frequency;
    case 0x02:
      return gf1::AddressHighRegister(voice.loopStart);
    case 0x03:
      return gf1::AddressLowRegister(voice.loopStart);
    case 0x04:
      return gf1::AddressHighRegister(voice.end);
    case 0x05:
      return gf1::AddressLowRegister(voice.end);
    case 0x06:
      return voice.rampRate;
    case 0x07:
      return voice.rampStart;
    case 0x08:
      return voice.rampEnd;
    case 0x09:
      return static_cast<uint16_t>(voice.volume << 4);
    case 0x0A:
      return gf1::AddressHighRegister(voice.position);
    case 0x0B:
      return gf1::AddressLowRegister(voice.position);
    case 0x0C:
      return voice.pan;
    case 0x0D:
      return voice.rampControl;
    case 0x0E:
      return activeVoicesRegister_;
    default:
      return 0;
  }
}

// Reads the selected register: voice registers at 80h-8Eh (00h-0Eh alias them), the IRQ source
// at 8Fh, global registers at their number. The value comes back as the data port pair shows it:
// one-byte registers in the high byte.
uint16_t Gf1Card::ReadRegister(uint8_t reg) {
  uint16_t value = 0;
  bool byte = true;
  if ((reg & 0x7F) == 0x0F) {
    value = ReadIrqSource();
  } else if ((reg & 0x7F) < 0x0F) {
    const uint8_t voiceReg = reg & 0x0F;
    if (voiceReg < 0x0E) {  // its address, volume and stop bits as of now
      RenderTo(machine_.Now());
      RenderVoice(voiceSelect_);
    }
    value = ReadVoiceRegister(voices_[voiceSelect_], voiceReg);
    byte = IsByteRegister(voiceReg);
  } else {
    switch (reg) {
      case 0x41:  // bit 6 reads as the terminal-count interrupt, which the read clears
        value = static_cast<uint8_t>((dmaControl_ & ~0x40) | (dmaInterrupt_ ? 0x40 : 0));
        dmaInterrupt_ = false;
        UpdateIrq();
        break;
      case 0x42:
        value = dmaStart_;
        byte = false;
        break;
      case 0x43:
        value = dramIoAddress_;
        byte = false;
        break;
      case 0x44:
        value = dramIoHigh_;
        break;
      case 0x45:
        value = timerControl_;
        break;
      case 0x46:
        value = timer1_.count;
        break;
      case 0x47:
        value = timer2_.count;
        break;
      case 0x48:
        value = samplingRate_;
        break;
      case 0x49:
        value = samplingControl_ & 0xBF;
        break;  // no sampling interrupt to clear
      case 0x4B:
        value = joystickTrim_;
        break;
      case 0x4C:
        value = reset_;
        break;
      default:
        value = 0xFF;
        break;
    }
  }
  return byte ? static_cast<uint16_t>(value << 8 | value) : value;
}

uint8_t Gf1Card::TakeVoiceIrq(uint32_t pending) {
  const int i = std::countr_zero(pending);
  const uint32_t bit = uint32_t{1} << i;
  const bool wave = (waveIrqVoices_ & bit) != 0;
  const bool ramp = (rampIrqVoices_ & bit) != 0;
  Gf1Voice& voice = voices_[i];
  voice.control &= static_cast<uint8_t>(~gf1::kVoiceIrqPending);
  voice.rampControl &= static_cast<uint8_t>(~gf1::kRampIrqPending);
  waveIrqVoices_ &= ~bit;
  rampIrqVoices_ &= ~bit;
  UpdateIrq();
  return static_cast<uint8_t>(0x20 | i | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40));
}

void Gf1Card::WriteVoiceRegister(Gf1Voice& voice, uint8_t reg, uint16_t value) {
  const uint8_t byte = static_cast<uint8_t>(value >> 8);
  switch (reg) {
    case 0x00: {
      // Bit 7 keeps the pending interrupt; either stop bit stops the voice.
      const uint8_t stopped = (byte & (gf1::kVoiceStopped | gf1::kVoiceStop)) ? gf1::kVoiceStopped : 0;
      voice.control = static_cast<uint8_t>((voice.control & gf1::kVoiceIrqPending) | (byte & 0x7E) | stopped);
      break;
    }
    case 0x01:
      voice.frequency = value;
      break;
    case 0x02:
      voice.loopStart = gf1::WithAddressHigh(voice.loopStart, value);
      break;
    case 0x03:
      voice.loopStart = gf1::WithAddressLow(voice.loopStart, value);
      break;
    case 0x04:
      voice.end = gf1::WithAddressHigh(voice.end, value);
      break;
    case 0x05:
      voice.end = gf1::WithAddressLow(voice.end, value);
      break;
    case 0x06:
      voice.rampRate = byte;
      break;
    case 0x07:
      voice.rampStart = byte;
      break;
    case 0x08:
      voice.rampEnd = byte;
      break;
    case 0x09:
      voice.volume = static_cast<uint16_t>(value >> 4);
      break;
    case 0x0A:
      voice.position = gf1::WithAddressHigh(voice.position, value);
      break;
    case 0x0B:
      voice.position = gf1::WithAddressLow(voice.position, value);
      break;
    case 0x0C:
      voice.pan = byte & 0x0F;
      break;
    case 0x0D: {
      const uint8_t stopped = (byte & (gf1::kRampStopped | gf1::kRampStop)) ? gf1::kRampStopped : 0;
      const bool starts = stopped == 0 && !voice.Ramping();
      voice.rampControl =
          static_cast<uint8_t>((voice.rampControl & gf1::kRampIrqPending) | (byte & 0x7E) | stopped);
      if (starts) voice.rampCountdown = gf1::RampPeriodFrames(voice.rampRate);
      break;
    }
    default:
      break;
  }
}

void Gf1Card::WriteSelectedVoice(uint8_t reg, uint16_t value) {
  // The voice and the held level reach now under the old settings; the held level is summed
  // again when the voice was one of them or comes to rest.
  const int index = voiceSelect_;
  RenderVoice(index);
  AddHeldLevel();
  const bool wasMoving = (held_.moving >> index) & 1;
  const uint32_t wasArmed = armedVoices_;
  Gf1Voice& voice = voices_[index];
  WriteVoiceRegister(voice, reg, value);
  UpdateArmed(index);
  if (!wasMoving || (!voice.Running() && !voice.Ramping())) held_.stale |= uint32_t{1} << index;
  if (armedVoices_ & ~wasArmed) NoteNextEvent();  // visited each frame from now on
}

void Gf1Card::WriteRegister(uint8_t reg, uint16_t value) {
  // 8-bit registers take the byte of P+105h; a 16-bit write carries it in its high byte.
  const uint8_t byte = static_cast<uint8_t>(value >> 8);
  // The voices, the voice count and the reset change what the card plays: the frames so far first.
  if (reg <= 0x0E || reg == 0x4C) RenderTo(machine_.Now());
  if (reg < 0x0E) {  // voice registers keep their pending interrupts: the line stays as it is
    WriteSelectedVoice(reg, value);
    return;
  }
  switch (reg) {
    case 0x0E:
      // The frames so far keep the old rate and voices.
      FlushWindow();
      SetActiveVoices(byte);
      held_.stale = ~uint32_t{0};
      UpdateIrq();  // only active voices interrupt
      NoteNextEvent();
      break;
    case 0x41:
      WriteDmaControl(byte);
      break;
    case 0x42:
      dmaStart_ = value;
      break;
    case 0x43:
      dramIoAddress_ = value;
      break;
    case 0x44:
      dramIoHigh_ = byte;
      break;
    case 0x45:
      WriteTimerEnables(byte);
      break;
    case 0x46:
      timer1_.count = byte;
      break;
    case 0x47:
      timer2_.count = byte;
      break;
    case 0x48:
      samplingRate_ = byte;
      break;
    case 0x49:
      samplingControl_ = byte;
      break;
    case 0x4B:
      joystickTrim_ = byte;
      break;
    case 0x4C:
      FlushWindow();  // whether voices move and sound changes here
      held_.stale = ~uint32_t{0};
      if (!(byte & 0x01)) Reset();
      reset_ = byte & 0x07;
      OpenIrqLine();
      NoteNextEvent();
      break;
    default:
      break;
  }
}

void Gf1Card::WriteTimerControl(uint8_t value) {
  if (value & 0x80) {  // clears both timers' status flags and nothing else
    timer1_.expired = false;
    timer2_.expired = false;
    return;
  }
  const TimeNs now = machine_.Now();
  timer1_.masked = (value & 0x40) != 0;
  timer2_.masked = (value & 0x20) != 0;
  if (value & 0x01)
    timer1_.Start(now);
  else
    timer1_.Stop();
  if (value & 0x02)
    timer2_.Start(now);
  else
    timer2_.Stop();
  NoteNextEvent();
}

// Master reset: timers, DMA, sampling and every interrupt condition return to rest; DRAM and the
// voice registers keep what they hold, but nothing plays until the card runs again.
void Gf1Card::Reset() {
  StopDma();
  dmaControl_ = 0;
  dmaInterrupt_ = false;
  timerControl_ = 0;
  samplingControl_ = 0;
  timer1_ = gf1::Gf1Timer{.stepNs = timer1_.stepNs, .count = timer1_.count};
  timer2_ = gf1::Gf1Timer{.stepNs = timer2_.stepNs, .count = timer2_.count};
  for (Gf1Voice& voice : voices_) {
    voice.control &= static_cast<uint8_t>(~gf1::kVoiceIrqPending);
    voice.rampControl &= static_cast<uint8_t>(~gf1::kRampIrqPending);
  }
  waveIrqVoices_ = 0;
  rampIrqVoices_ = 0;
}

void Gf1Card::SetActiveVoices(uint8_t value) {
  activeVoicesRegister_ = value;
  const int voices = std::clamp((value & 0x1F) + 1, kGf1MinActiveVoices, kGf1Voices);
  if (voices == activeVoices_) return;
  activeVoices_ = voices;
  RestartOutputClock(machine_.Now());
}

}  // namespace zorvan::machine
