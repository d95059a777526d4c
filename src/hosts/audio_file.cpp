#include "hosts/audio_file.h"

#include <sndfile.h>
#include <unistd.h>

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
    case AudioFileFormat::kFlac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFileFormat::kRaw:
      return SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    case AudioFileFormat::kRf64:
      return SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
    case AudioFileFormat::kWav:
      break;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

// About 0.37 s at 44100 Hz: few system calls, and a buffer that stays small (its room is taken
// once, for a block and the largest write that may come on top of it).
constexpr size_t kFileBlockSamples = 2 * 16384;
constexpr size_t kPendingRoomSamples = 2 * kFileBlockSamples;
constexpr int64_t kBytesPerFrame = 4;
// Room for the header within a WAV's 32-bit sizes.
constexpr int64_t kWavHeaderRoom = 1024;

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
  pending_.reserve(kPendingRoomSamples);
  const double wanted = settings.rateHz > 0 ? settings.rateHz : std::round(cardRateHz);
  if (!(wanted >= 1000 && wanted <= 384000)) {
    Fail(kAudioOpenFailed, EINVAL);
    return error_;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(wanted);
  info.channels = 2;
  info.format = SndFileFormat(settings.format);
  settings_ = settings;
  descriptor_ = settings.descriptor;
  errno = 0;
  // A descriptor is closed here, after the file: a WAV that turns into RF64 still reads from it.
  file_ = descriptor_ >= 0 ? sf_open_fd(descriptor_, SFM_WRITE, &info, SF_FALSE)
                           : sf_open(settings.path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) {
    Fail(kAudioOpenFailed, errno);
    CloseDescriptor();
    return error_;
  }
  fileRateHz_ = info.samplerate;
  stream_.Restart(fileRateHz_);
  return kAudioOk;
}

void AudioFileWriter::CloseDescriptor() {
  if (descriptor_ >= 0 && settings_.closeDescriptor) ::close(descriptor_);
  descriptor_ = -1;
}

// The sound written so far, copied from the WAV (the data at its end) into a new RF64 file,
// which then takes the rest; the WAV's descriptor is closed and its file left to whoever opened
// it. Only a file given as a descriptor can be read back here.
bool AudioFileWriter::SwitchToRf64() {
  sf_close(file_);
  file_ = nullptr;
  const int wav = descriptor_;
  const bool closeWav = settings_.closeDescriptor;
  const bool canSwitch = wav >= 0 && settings_.rf64Descriptor;
  descriptor_ = canSwitch ? settings_.rf64Descriptor() : -1;
  settings_.closeDescriptor = true;
  settings_.format = AudioFileFormat::kRf64;
  bool copied = false;
  if (descriptor_ < 0) {
    errno = canSwitch ? errno : EFBIG;
  } else {
    SF_INFO info{};
    info.samplerate = fileRateHz_;
    info.channels = 2;
    info.format = SndFileFormat(AudioFileFormat::kRf64);
    errno = 0;
    file_ = sf_open_fd(descriptor_, SFM_WRITE, &info, SF_FALSE);
    const off_t end = ::lseek(wav, 0, SEEK_END);
    std::vector<int16_t> block(kFileBlockSamples);
    const int64_t blockBytes = static_cast<int64_t>(block.size() * sizeof(int16_t));
    copied = file_ != nullptr && end >= framesWritten_ * kBytesPerFrame;
    for (int64_t at = end - framesWritten_ * kBytesPerFrame; copied && at < end; at += blockBytes) {
      const int64_t bytes = std::min(blockBytes, end - at);
      copied = ::pread(wav, block.data(), static_cast<size_t>(bytes), at) == bytes &&
               sf_writef_short(file_, block.data(), bytes / kBytesPerFrame) == bytes / kBytesPerFrame;
    }
  }
  const int cause = errno != 0 ? errno : EIO;
  if (closeWav && wav >= 0) ::close(wav);
  if (!copied) Fail(kAudioWriteFailed, cause);
  return copied;
}

void AudioFileWriter::FlushPending() {
  if (file_ == nullptr || pending_.empty()) return;
  const sf_count_t count = static_cast<sf_count_t>(pending_.size() / 2);
  if (settings_.format == AudioFileFormat::kWav &&
      (framesWritten_ + count) * kBytesPerFrame > settings_.wavLimitBytes - kWavHeaderRoom &&
      !SwitchToRf64()) {
    pending_.clear();
    return;
  }
  errno = 0;
  const sf_count_t written = sf_writef_short(file_, pending_.data(), count);
  framesWritten_ += written;
  if (written != count) Fail(kAudioWriteFailed, errno);
  pending_.clear();
}

// libsndfile hands every call of a PCM file straight to the system: frames wait here until a
// block is ready, so a render makes a few system calls a second, not one per 10 ms.
void AudioFileWriter::Write(std::span<const int16_t> frames, double rateHz) {
  if (file_ == nullptr || frames.empty()) return;
  if (!stream_.Convert(frames, rateHz, pending_)) Fail(kAudioResampleFailed, 0);
  if (pending_.size() >= kFileBlockSamples) FlushPending();
}

int AudioFileWriter::Close() {
  if (file_ == nullptr) {
    CloseDescriptor();
    return error_;
  }
  if (!stream_.Finish(pending_)) Fail(kAudioResampleFailed, 0);
  FlushPending();
  errno = 0;
  const int closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0) Fail(kAudioWriteFailed, errno);
  // The descriptor's close has the last word on whether the data was kept.
  if (descriptor_ >= 0 && settings_.closeDescriptor && ::close(descriptor_) != 0)
    Fail(kAudioWriteFailed, errno);
  descriptor_ = -1;
  return error_;
}

}  // namespace zorvan::frontend
