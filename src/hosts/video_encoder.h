#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// The picture sizes: the lossless file at the VGA's own 720x400 (the text screen as it is, mode
// 13h stretched by whole pixels: 2 lines a row, 2 or 3 dots a pixel), the shared one doubled to
// 1440x800 (4 lines a row, 4 or 5 dots a pixel), so that its halved colour planes still keep
// a text cell's colours apart. Both are shown at 4:3 through the sample aspect ratio 20:27.
struct VideoSize {
  int width;
  int height;
};
inline constexpr VideoSize kLosslessVideoSize{720, 400};
inline constexpr VideoSize kSharedVideoSize{1440, 800};
inline constexpr int kVideoAspectNumerator = 20;
inline constexpr int kVideoAspectDenominator = 27;
constexpr VideoSize VideoSizeOf(VideoContainer container) {
  return container == VideoContainer::kMp4 ? kSharedVideoSize : kLosslessVideoSize;
}

// A video file of the display and the card, muxed as they come (FFmpeg's libraries). Pictures
// are scaled to one frame size by nearest neighbour; sound at any rate is brought to the file's
// rate on the way. A picture is scaled and encoded once, when it differs from the one before:
// the file holds each picture with how long it stays (a variable frame rate on the time base
// 1 / framesPerSecond), so the long still stretches cost nothing.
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
  // The picture shown from frame `index` on (indices rise); the same picture again only makes
  // the one before stay longer.
  void WritePicture(const DisplayFrame& frame, int64_t index);
  // The card's sound, in order from the start.
  void Write(std::span<const int16_t> frames, double rateHz) override;
  // Encodes what waits, finishes the file and closes it; empty when everything was written,
  // else the first failure.
  std::string Close();

  bool IsOpen() const { return format_ != nullptr; }
  // Whether something has failed already: every later write is lost too.
  bool Failed() const { return !error_.empty(); }
  // Frames of the time base shown so far, and of them the pictures that differed from the one
  // before (those the file holds).
  int64_t PicturesWritten() const { return picturesWritten_; }
  int64_t PicturesEncoded() const { return picturesEncoded_; }
  int64_t AudioFramesWritten() const { return audioPts_; }

 private:
  std::string OpenVideo(const VideoSettings& settings);
  std::string OpenAudio(const VideoSettings& settings);
  void EncodeAudio(int frames);
  // The picture waiting in `picture_` into the encoder, shown until frame `endIndex`.
  void EncodePendingPicture(int64_t endIndex);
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
  int64_t picturesEncoded_ = 0;
  DisplayFrame shown_;         // the last picture that differed, as the display gave it
  int64_t pendingIndex_ = -1;  // the frame `picture_` is shown from; -1: nothing waits
  int64_t nextIndex_ = 0;      // the frame after the last one written
  std::deque<std::pair<int64_t, int64_t>> durations_;  // (pts, frames shown) of pictures sent
  std::string error_;                                  // the first failure
};

}  // namespace zorvan::frontend
