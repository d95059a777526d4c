#pragma once

#include <cstdint>
#include <vector>

#include "machine/device.h"
#include "sound/audio_sink.h"

namespace zorvan::machine {
class Machine;
}

namespace zorvan::frontend {

// Takes the card's output every `everyNs` of virtual time, as the machine runs, and hands it to
// the sinks (a sound device, a file, an encoder). Being a scheduled device, it drains at the same
// virtual times whatever the program does meanwhile, so a recording depends on the virtual
// clock alone.
//
//   CardAudio audio(machine, 10 * kNsPerMs);
//   audio.AddSink(file);
//   machine.AddScheduledDevice(audio);
//   ... the program runs ...
//   audio.Drain();  // what the card made since the last step
class CardAudio final : public machine::ScheduledDevice {
 public:
  CardAudio(machine::Machine& machine, machine::TimeNs everyNs);

  void AddSink(AudioSink& sink) { sinks_.push_back(&sink); }
  // Everything the card has made up to now, into every sink.
  void Drain();

  machine::TimeNs NextEventNs() const override { return nextNs_; }
  void AdvanceTo(machine::TimeNs now) override;

 private:
  machine::Machine& machine_;
  machine::TimeNs everyNs_;
  machine::TimeNs nextNs_;
  std::vector<AudioSink*> sinks_;
  std::vector<int16_t> scratch_;
};

}  // namespace zorvan::frontend
