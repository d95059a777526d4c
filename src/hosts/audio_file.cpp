#include "hosts/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "hosts/file_extension.h"

namespace zorvan::frontend {

namespace {

int SndFileFormat(AudioFileFormat format) {
  switch (format) {
    case AudioFileFormat::kFlac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFileFormat::kRaw: return SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    case AudioFileFormat::kRf64: return SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
    case AudioFileFormat::kWav: break;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

constexpr size_t kFileBlockSamples = 2 * 65536;

}  // namespace

std::optional<AudioFileFormat> AudioFileFormatOf(const std::string& path) {
  if (EndsWithNoCase(path, ".wav")) return AudioFileFormat::kWav;
  if (EndsWithNoCase(path, ".flac")) return AudioFileFormat::kFlac;
  if (EndsWithNoCase(path, ".raw")) return AudioFileFormat::kRaw;
  return std::nullopt;
}

AudioFileWriter::~AudioFileWriter() { Close(); }

void AudioFileWriter::Fail(int error, int systemError) {
  if (error_ != kAudioOk) return;
  error_ = error;
  if (systemError != 0) {
    errorCause_ = std::strerror(systemError);
  } else if (error == kAudioResampleFailed) {
    errorCause_ = "the resampler failed";
  } else {
    errorCause_ = sf_strerror(file_);
  }
}

int AudioFileWriter::Open(const AudioFileSettings& settings, double cardRateHz) {
  Close();
  error_ = kAudioOk;
  errorCause_.clear();
  framesWritten_ = 0;
  pending_.clear();
  const double wanted = settings.rateHz > 0 ? settings.rateHz : std::round(cardRateHz);
  if (!(wanted >= 1000 && wanted <= 384000)) {
    Fail(kAudioOpenFailed, EINVAL);
    return error_;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(wanted);
  info.channels = 2;
  info.format = SndFileFormat(settings.format);
  errno = 0;
  file_ = settings.descriptor >= 0
              ? sf_open_fd(settings.descriptor, SFM_WRITE, &info, settings.closeDescriptor ? SF_TRUE : SF_FALSE)
              : sf_open(settings.path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) {
    Fail(kAudioOpenFailed, errno);
    return error_;
  }
  fileRateHz_ = info.samplerate;
  stream_.Restart(fileRateHz_);
  return kAudioOk;
}

void AudioFileWriter::FlushPending() {
  if (file_ == nullptr || pending_.empty()) return;
  const sf_count_t count = static_cast<sf_count_t>(pending_.size() / 2);
  errno = 0;
  const sf_count_t written = sf_writef_short(file_, pending_.data(), count);
  framesWritten_ += written;
  if (written != count) Fail(kAudioWriteFailed, errno);
  pending_.clear();
}

// libsndfile hands every call of a PCM file straight to the system: frames wait here until a
// block of about 1.5 seconds is ready, so a render makes a few system calls, not one per 10 ms.
void AudioFileWriter::Write(std::span<const int16_t> frames, double rateHz) {
  if (file_ == nullptr || frames.empty()) return;
  if (!stream_.Convert(frames, rateHz, pending_)) Fail(kAudioResampleFailed, 0);
  if (pending_.size() >= kFileBlockSamples) FlushPending();
}

int AudioFileWriter::Close() {
  if (file_ == nullptr) return error_;
  if (!stream_.Finish(pending_)) Fail(kAudioResampleFailed, 0);
  FlushPending();
  errno = 0;
  const int closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0) Fail(kAudioWriteFailed, errno);
  return error_;
}

}  // namespace zorvan::frontend
