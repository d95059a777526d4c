#pragma once

#include <cstdint>
#include <vector>

#include "machine/gf1/gf1_card.h"
#include "sound/audio_sink.h"
#include "sound/fir_resampler.h"
#include "sound/stereo_resampler.h"

namespace zorvan::frontend {

// The gain a song of `channels` channels gets when none is asked for: it keeps typical songs on
// the automatic volume scale clear of clipping and about as loud as other module players.
double DefaultGainDb(int channels);

// A stand-alone player's way out of the card: the card's whole sum, taken before its DAC clips
// it, times a gain, resampled to the sink's rate and rounded to 16 bits once. The card's rates
// go up to the sink's by a filter made for the exact ratio where there is one (every voice count
// to 44100 Hz), through libsoxr otherwise. With `cardClip`
// the card's own clipped frames go to the sink unchanged instead, as the intro hears them.
//
//   GainStage gain({.gainDb = DefaultGainDb(channels)}, file.FileRateHz());
//   ... gain.Drain(card, file) while the machine runs ...
//   gain.Finish(file);  // before the sink closes
class GainStage final : machine::Gf1Card::WindowConsumer {
 public:
  struct Settings {
    double gainDb = 0;
    bool cardClip = false;
  };

  GainStage(Settings settings, double outputHz);
  GainStage(const GainStage&) = delete;
  GainStage& operator=(const GainStage&) = delete;
  ~GainStage();

  // Moves everything the card has rendered up to now into `sink`.
  void Drain(machine::Gf1Card& card, AudioSink& sink);
  // Hands `sink` what the resampler still holds back.
  void Finish(AudioSink& sink);

  // Samples that went past 16 bits after the gain and were clipped (the card's own clipping,
  // with cardClip, is not counted).
  uint64_t ClippedSamples() const { return clipped_ + fir_.ClippedSamples() + resampler_.ClippedSamples(); }

 private:
  // From its first drain on the card hands each window over as it finishes, and it becomes the
  // sink's samples at once, waiting in out_ for the drain.
  void TakeWindow(double rateHz, std::span<int64_t> mix,
                  std::span<const machine::gf1::HeldStretch> stretches) override;
  // 32-bit levels at rateHz to the sink's samples, appended to out_.
  void Scale(std::span<const int32_t> wide, double rateHz);
  // Whichever resampler takes rateHz to the sink's rate, opened afresh (the one before finished
  // into out_) if it is not open for it.
  bool OpenResampler(double rateHz);
  // What the resampler still holds back, appended to `out`.
  void FinishInto(std::vector<int16_t>& out);

  bool cardClip_;
  double factor_;  // the linear gain
  double outputHz_;
  uint64_t clipped_ = 0;  // by the rounding here, without the resampler
  FirResampler fir_;
  StereoResampler resampler_;
  machine::Gf1Card* card_ = nullptr;  // the card whose windows come here
  std::vector<int32_t> wide_;
  std::vector<float> scaled_;
  std::vector<int16_t> out_;
};

}  // namespace zorvan::frontend
