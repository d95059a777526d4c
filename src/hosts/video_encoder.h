#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/display_render.h"
#include "sound/audio_sink.h"
#include "sound/stereo_resampler.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace zorvan::frontend {

// ".mp4": H.264 (CRF 18) and AAC, for sharing; ".mkv": lossless FFV1 (RGB) and FLAC.
enum class VideoContainer { kMp4, kMkv };

// The container a file name asks for (any case); nothing for other names.
std::optional<VideoContainer> VideoContainerOf(const std::string& path);

struct VideoSettings {
  std::string path;
  std::string name{};  // the file as messages name it (a temporary file's target); empty: the path
  VideoContainer container = VideoContainer::kMkv;
  int framesPerSecond = 70;  // the time base of the picture: frame n is shown at n / rate seconds
  int audioRateHz = 44100;
};

// The picture size of every video: the 720x400 text screen doubled, mode 13h stretched to the
// same size by whole pixels (4 lines a row, 4 or 5 dots a pixel), shown at 4:3 through the
// sample aspect ratio 20:27.
inline constexpr int kVideoWidth = 1440;
inline constexpr int kVideoHeight = 800;
inline constexpr int kVideoAspectNumerator = 20;
inline constexpr int kVideoAspectDenominator = 27;

// A video file of the display and the card, muxed as they come (FFmpeg's libraries). Pictures
// are scaled to one frame size by nearest neighbour; sound at any rate is brought to the file's
// rate on the way.
//
//   VideoEncoder video;
//   if (std::string error = video.Open({.path = "show.mp4", .container = VideoContainer::kMp4});
//       !error.empty()) ...
//   video.WritePicture(frame, 0); ... audio through DrainCard into `video` ...
//   std::string error = video.Close();
class VideoEncoder final : public AudioSink {
 public:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  ~VideoEncoder() override;

  // Empty when the file is ready for pictures and sound, else what went wrong (a missing
  // encoder, a file that cannot be created).
  std::string Open(const VideoSettings& settings);
  // The picture shown from frame `index` on (indices rise).
  void WritePicture(const DisplayFrame& frame, int64_t index);
  // The card's sound, in order from the start.
  void Write(std::span<const int16_t> frames, double rateHz) override;
  // Encodes what waits, finishes the file and closes it; empty when everything was written,
  // else the first failure.
  std::string Close();

  bool IsOpen() const { return format_ != nullptr; }
  // Whether something has failed already: every later write is lost too.
  bool Failed() const { return !error_.empty(); }
  int64_t PicturesWritten() const { return picturesWritten_; }
  int64_t AudioFramesWritten() const { return audioPts_; }

 private:
  std::string OpenVideo(const VideoSettings& settings);
  std::string OpenAudio(const VideoSettings& settings);
  void EncodeAudio(int frames);
  // Sends a frame (nullptr: the end) to an encoder and writes the packets that come out.
  void Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  void Fail(const std::string& what, int code);
  void Free();

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* converter_ = nullptr;
  int audioFrameSize_ = 0;  // frames in one block the audio encoder takes
  FixedRateStream rate_;
  std::vector<int16_t> pendingAudio_;  // interleaved, at the file's rate, not yet encoded
  int64_t audioPts_ = 0;               // audio frames encoded so far
  int64_t picturesWritten_ = 0;
  std::string error_;  // the first failure
};

}  // namespace zorvan::frontend
