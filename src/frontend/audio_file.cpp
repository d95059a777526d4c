#include "frontend/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zorvan::frontend {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

constexpr size_t kFileBlockSamples = 2 * 65536;

}  // namespace

std::optional<AudioFileFormat> AudioFileFormatOf(const std::string& path) {
  if (EndsWithNoCase(path, ".wav")) return AudioFileFormat::kWav;
  if (EndsWithNoCase(path, ".flac")) return AudioFileFormat::kFlac;
  return std::nullopt;
}

AudioFileWriter::~AudioFileWriter() { Close(); }

int AudioFileWriter::Open(const AudioFileSettings& settings, double cardRateHz) {
  Close();
  error_ = kAudioOk;
  framesWritten_ = 0;
  pending_.clear();
  const double wanted = settings.rateHz > 0 ? settings.rateHz : std::round(cardRateHz);
  if (!(wanted >= 1000 && wanted <= 384000)) return error_ = kAudioOpenFailed;
  SF_INFO info{};
  info.samplerate = static_cast<int>(wanted);
  info.channels = 2;
  info.format = (settings.format == AudioFileFormat::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  file_ = sf_open(settings.path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) return error_ = kAudioOpenFailed;
  fileRateHz_ = info.samplerate;
  stream_.Restart(fileRateHz_);
  return kAudioOk;
}

// libsndfile hands every call of a PCM file straight to the system: frames wait here until a
// block of about 1.5 seconds is ready, so a render makes a few system calls, not one per 10 ms.
void AudioFileWriter::FlushPending() {
  if (file_ == nullptr || pending_.empty()) return;
  const sf_count_t count = static_cast<sf_count_t>(pending_.size() / 2);
  const sf_count_t written = sf_writef_short(file_, pending_.data(), count);
  framesWritten_ += written;
  if (written != count && error_ == kAudioOk) error_ = kAudioWriteFailed;
  pending_.clear();
}

void AudioFileWriter::Write(std::span<const int16_t> frames, double rateHz) {
  if (file_ == nullptr || frames.empty()) return;
  if (!stream_.Convert(frames, rateHz, pending_) && error_ == kAudioOk) error_ = kAudioResampleFailed;
  if (pending_.size() >= kFileBlockSamples) FlushPending();
}

int AudioFileWriter::Close() {
  if (file_ == nullptr) return error_;
  if (!stream_.Finish(pending_) && error_ == kAudioOk) error_ = kAudioResampleFailed;
  FlushPending();
  if (sf_close(file_) != 0 && error_ == kAudioOk) error_ = kAudioWriteFailed;
  file_ = nullptr;
  return error_;
}

}  // namespace zorvan::frontend
