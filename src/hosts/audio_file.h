#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sound/audio_sink.h"
#include "sound/stereo_resampler.h"

typedef struct sf_private_tag SNDFILE;

namespace zorvan::frontend {

// kRaw: headerless signed 16-bit little-endian stereo. A WAV that would pass 4 GiB must be
// written as kRf64, the WAV form with 64-bit sizes (or given a file to go on in, below).
enum class AudioFileFormat { kWav, kFlac, kRaw, kRf64 };

// ".wav", ".flac" or ".raw" (any case) at the end of the path; nothing for other names.
std::optional<AudioFileFormat> AudioFileFormatOf(const std::string& path);

struct AudioFileSettings {
  std::string path;  // for messages only when `descriptor` is given
  AudioFileFormat format = AudioFileFormat::kWav;
  int rateHz = 0;               // 0: the card's own rate (rounded to whole hertz); else e.g. 44100 or 48000
  int descriptor = -1;          // >= 0: write to this open file instead of creating `path`
  bool closeDescriptor = true;  // close `descriptor` with the file
  // A WAV whose sizes would pass what 32 bits hold goes on as RF64 in the file this opens for
  // writing (the writer closes it): what was written is copied over first. Without it such a
  // WAV stops there with an error. Only for a file written through `descriptor`.
  std::function<int()> rf64Descriptor{};
  int64_t wavLimitBytes = kWavLimitBytes;  // the size a WAV stays under; smaller in tests
  static constexpr int64_t kWavLimitBytes = 0xFFFFFFFFLL;
};

// A 16-bit stereo WAV or FLAC file of the card's output (libsndfile). Frames at another rate than
// the file's go through libsoxr on the way, so a file keeps one rate even when the card's changes.
//
//   AudioFileWriter wav;
//   if (wav.Open({.path = "out.wav", .rateHz = 48000}, card.OutputRateHz()) != kAudioOk) ...
//   ... DrainCard(card, scratch, sinks) while the machine runs ...
//   wav.Close();  // flushes the resampler; returns the first error seen
class AudioFileWriter final : public AudioSink {
 public:
  AudioFileWriter() = default;
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;
  ~AudioFileWriter() override;

  // `cardRateHz` sets the file's rate when the settings ask for the card's own.
  int Open(const AudioFileSettings& settings, double cardRateHz);
  void Write(std::span<const int16_t> frames, double rateHz) override;
  int Close();

  bool IsOpen() const { return file_ != nullptr; }
  int FileRateHz() const { return fileRateHz_; }
  // Frames handed to the file, including those still waiting in the block buffer.
  int64_t FramesWritten() const { return framesWritten_ + static_cast<int64_t>(pending_.size() / 2); }
  // The first failure so far, kAudioOk while none.
  int Error() const { return error_; }
  // Why the first failure happened: the system's or libsndfile's own words.
  const std::string& ErrorCause() const { return errorCause_; }

 private:
  void FlushPending();
  bool SwitchToRf64();
  void CloseDescriptor();
  void Fail(int error, int systemError);

  SNDFILE* file_ = nullptr;
  AudioFileSettings settings_;
  int descriptor_ = -1;  // the file under `file_` when one was given, closed by this writer
  int fileRateHz_ = 0;
  int64_t framesWritten_ = 0;
  int error_ = kAudioOk;
  std::string errorCause_;
  FixedRateStream stream_;
  std::vector<int16_t> pending_;  // whole frames not yet given to libsndfile
};

}  // namespace zorvan::frontend
