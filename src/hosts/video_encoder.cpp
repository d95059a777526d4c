#include "hosts/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>

#include "hosts/file_extension.h"

namespace zorvan::frontend {

namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct ContainerChoice {
  const char* muxer;
  const char* videoEncoder;
  AVPixelFormat pixelFormat;
  const char* audioEncoder;
};

ContainerChoice ChoiceOf(VideoContainer container) {
  if (container == VideoContainer::kMp4) return {"mp4", "libx264", AV_PIX_FMT_YUV420P, "aac"};
  // FFV1 keeps RGB exactly: what the display showed is what a decoder gives back.
  return {"matroska", "ffv1", AV_PIX_FMT_0RGB32, "flac"};
}

// 16-bit samples when the encoder takes them (FLAC), else its first format (AAC: planar float).
AVSampleFormat SampleFormatFor(const AVCodec* codec) {
  if (codec->sample_fmts == nullptr) return AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
    if (*format == AV_SAMPLE_FMT_S16) return AV_SAMPLE_FMT_S16;
  }
  return codec->sample_fmts[0];
}

// An encoder whose frame size is free gets blocks of this many frames.
constexpr int kFreeAudioFrameSize = 4096;
constexpr int64_t kAacBitRate = 192000;

}  // namespace

std::optional<VideoContainer> VideoContainerOf(const std::string& path) {
  if (EndsWithNoCase(path, ".mp4")) return VideoContainer::kMp4;
  if (EndsWithNoCase(path, ".mkv")) return VideoContainer::kMkv;
  return std::nullopt;
}

VideoEncoder::~VideoEncoder() { Free(); }

void VideoEncoder::Fail(const std::string& what, int code) {
  if (!error_.empty()) return;
  error_ = what;
  if (code < 0) error_ += ": " + ErrorText(code);
}

std::string VideoEncoder::Open(const VideoSettings& settings) {
  Free();
  error_.clear();
  audioPts_ = 0;
  picturesWritten_ = 0;
  picturesEncoded_ = 0;
  shown_ = {};
  pendingIndex_ = -1;
  nextIndex_ = 0;
  durations_.clear();
  pendingAudio_.clear();
  const ContainerChoice choice = ChoiceOf(settings.container);
  int code = avformat_alloc_output_context2(&format_, nullptr, choice.muxer, settings.path.c_str());
  if (code < 0 || format_ == nullptr) {
    Fail(std::string("no ") + choice.muxer + " muxer in this FFmpeg", code);
    Free();
    return error_;
  }
  // No version strings or clock readings in the file: the same show gives the same bytes.
  format_->flags |= AVFMT_FLAG_BITEXACT;
  std::string failure = OpenVideo(settings);
  if (failure.empty()) failure = OpenAudio(settings);
  if (!failure.empty()) {
    Free();
    return failure;
  }
  const std::string& name = settings.name.empty() ? settings.path : settings.name;
  code = avio_open(&format_->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) {
    Fail("cannot write " + name, code);
    failure = error_;
    Free();
    return failure;
  }
  AVDictionary* options = nullptr;
  // The index at the front, so a player starts before the whole file has arrived.
  if (settings.container == VideoContainer::kMp4) av_dict_set(&options, "movflags", "+faststart", 0);
  code = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (code < 0) {
    Fail("cannot write " + name, code);
    failure = error_;
    Free();
    return failure;
  }
  packet_ = av_packet_alloc();
  return error_;
}

std::string VideoEncoder::OpenVideo(const VideoSettings& settings) {
  const ContainerChoice choice = ChoiceOf(settings.container);
  const AVCodec* codec = avcodec_find_encoder_by_name(choice.videoEncoder);
  if (codec == nullptr)
    return std::string("the video encoder ") + choice.videoEncoder + " is missing from this FFmpeg";
  video_ = avcodec_alloc_context3(codec);
  const VideoSize size = VideoSizeOf(settings.container);
  video_->width = size.width;
  video_->height = size.height;
  video_->pix_fmt = choice.pixelFormat;
  video_->time_base = AVRational{1, settings.framesPerSecond};
  video_->framerate = AVRational{settings.framesPerSecond, 1};
  video_->sample_aspect_ratio = AVRational{kVideoAspectNumerator, kVideoAspectDenominator};
  video_->flags |= AV_CODEC_FLAG_BITEXACT;
  // One thread for H.264: the same bits on every machine, however many cores it has.
  video_->thread_count = 1;
  if (settings.container == VideoContainer::kMp4) {
    // The matrix the scaler converts with, on sRGB colours.
    video_->colorspace = AVCOL_SPC_SMPTE170M;
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_IEC61966_2_1;
    av_opt_set(video_->priv_data, "crf", "18", 0);
    av_opt_set(video_->priv_data, "preset", "ultrafast", 0);
  } else {
    // Slices are coded on their own, so the threads that share them change no bit of the file.
    video_->level = 3;
    video_->thread_count = 0;
    av_opt_set(video_->priv_data, "slices", "16", 0);
  }
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int code = avcodec_open2(video_, codec, nullptr); code < 0) {
    return std::string("cannot open the video encoder ") + choice.videoEncoder + ": " + ErrorText(code);
  }
  videoStream_ = avformat_new_stream(format_, nullptr);
  if (videoStream_ == nullptr) return "out of memory";
  videoStream_->time_base = video_->time_base;
  videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  avcodec_parameters_from_context(videoStream_->codecpar, video_);
  picture_ = av_frame_alloc();
  picture_->format = video_->pix_fmt;
  picture_->width = video_->width;
  picture_->height = video_->height;
  if (av_frame_get_buffer(picture_, 0) < 0) return "out of memory";
  return {};
}

std::string VideoEncoder::OpenAudio(const VideoSettings& settings) {
  const ContainerChoice choice = ChoiceOf(settings.container);
  const AVCodec* codec = avcodec_find_encoder_by_name(choice.audioEncoder);
  if (codec == nullptr)
    return std::string("the audio encoder ") + choice.audioEncoder + " is missing from this FFmpeg";
  audio_ = avcodec_alloc_context3(codec);
  audio_->sample_rate = settings.audioRateHz;
  audio_->sample_fmt = SampleFormatFor(codec);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&audio_->ch_layout, &stereo);
  audio_->time_base = AVRational{1, settings.audioRateHz};
  audio_->flags |= AV_CODEC_FLAG_BITEXACT;
  audio_->thread_count = 1;
  if (settings.container == VideoContainer::kMp4) audio_->bit_rate = kAacBitRate;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int code = avcodec_open2(audio_, codec, nullptr); code < 0) {
    return std::string("cannot open the audio encoder ") + choice.audioEncoder + ": " + ErrorText(code);
  }
  audioStream_ = avformat_new_stream(format_, nullptr);
  if (audioStream_ == nullptr) return "out of memory";
  audioStream_->time_base = audio_->time_base;
  avcodec_parameters_from_context(audioStream_->codecpar, audio_);
  const bool freeSize = audio_->frame_size == 0 || (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  audioFrameSize_ = freeSize ? kFreeAudioFrameSize : audio_->frame_size;
  sound_ = av_frame_alloc();
  sound_->format = audio_->sample_fmt;
  sound_->sample_rate = audio_->sample_rate;
  sound_->nb_samples = audioFrameSize_;
  av_channel_layout_copy(&sound_->ch_layout, &stereo);
  if (av_frame_get_buffer(sound_, 0) < 0) return "out of memory";
  if (swr_alloc_set_opts2(&converter_, &stereo, audio_->sample_fmt, audio_->sample_rate, &stereo,
                          AV_SAMPLE_FMT_S16, audio_->sample_rate, 0, nullptr) < 0 ||
      swr_init(converter_) < 0) {
    return "cannot convert the sound for the audio encoder";
  }
  rate_.Restart(settings.audioRateHz);
  return {};
}

void VideoEncoder::WritePicture(const DisplayFrame& frame, int64_t index) {
  if (format_ == nullptr || frame.width <= 0 || frame.height <= 0 || index < nextIndex_) return;
  nextIndex_ = index + 1;
  ++picturesWritten_;
  if (pendingIndex_ >= 0 && frame.width == shown_.width && frame.height == shown_.height &&
      frame.pixels == shown_.pixels) {
    return;
  }
  if (pendingIndex_ >= 0) EncodePendingPicture(index);
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, AV_PIX_FMT_0RGB32, video_->width,
                                 video_->height, video_->pix_fmt, SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND,
                                 nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return Fail("cannot scale the picture", 0);
  if (const int code = av_frame_make_writable(picture_); code < 0)
    return Fail("cannot encode a picture", code);
  const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(frame.pixels.data())};
  const int sourceStride[] = {frame.width * 4};
  sws_scale(scaler_, source, sourceStride, 0, frame.height, picture_->data, picture_->linesize);
  shown_ = frame;
  pendingIndex_ = index;
}

void VideoEncoder::EncodePendingPicture(int64_t endIndex) {
  picture_->pts = pendingIndex_;
  durations_.emplace_back(pendingIndex_, endIndex - pendingIndex_);
  pendingIndex_ = -1;
  Encode(video_, videoStream_, picture_);
  ++picturesEncoded_;
}

void VideoEncoder::Write(std::span<const int16_t> frames, double rateHz) {
  if (format_ == nullptr || frames.empty()) return;
  if (!rate_.Convert(frames, rateHz, pendingAudio_)) Fail("cannot resample the sound", 0);
  while (pendingAudio_.size() >= 2 * static_cast<size_t>(audioFrameSize_)) EncodeAudio(audioFrameSize_);
}

void VideoEncoder::EncodeAudio(int frames) {
  if (const int code = av_frame_make_writable(sound_); code < 0) return Fail("cannot encode the sound", code);
  const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(pendingAudio_.data())};
  sound_->nb_samples = frames;
  if (swr_convert(converter_, sound_->data, frames, source, frames) != frames) {
    return Fail("cannot convert the sound", 0);
  }
  sound_->pts = audioPts_;
  audioPts_ += frames;
  pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + 2 * static_cast<ptrdiff_t>(frames));
  Encode(audio_, audioStream_, sound_);
}

void VideoEncoder::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  if (const int code = avcodec_send_frame(codec, frame); code < 0) return Fail("cannot encode", code);
  for (;;) {
    const int code = avcodec_receive_packet(codec, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
    if (code < 0) return Fail("cannot encode", code);
    if (codec == video_) {
      // Pictures leave the encoder in the order they went in, each with the time it stays.
      while (!durations_.empty() && durations_.front().first < packet_->pts) durations_.pop_front();
      if (!durations_.empty() && durations_.front().first == packet_->pts) {
        packet_->duration = durations_.front().second;
        durations_.pop_front();
      }
    }
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // The muxer takes the packet's data and leaves it blank.
    if (const int written = av_interleaved_write_frame(format_, packet_); written < 0) {
      Fail("cannot write the video file", written);
    }
  }
}

std::string VideoEncoder::Close() {
  if (format_ == nullptr) return error_;
  if (!rate_.Finish(pendingAudio_)) Fail("cannot resample the sound", 0);
  while (!pendingAudio_.empty()) {
    EncodeAudio(std::min(audioFrameSize_, static_cast<int>(pendingAudio_.size() / 2)));
  }
  if (pendingIndex_ >= 0) EncodePendingPicture(nextIndex_);
  Encode(video_, videoStream_, nullptr);
  Encode(audio_, audioStream_, nullptr);
  if (const int code = av_write_trailer(format_); code < 0) Fail("cannot finish the video file", code);
  if (const int code = avio_closep(&format_->pb); code < 0) Fail("cannot finish the video file", code);
  std::string failure = error_;
  Free();
  return failure;
}

void VideoEncoder::Free() {
  if (format_ != nullptr && format_->pb != nullptr) avio_closep(&format_->pb);
  avformat_free_context(format_);
  format_ = nullptr;
  videoStream_ = nullptr;
  audioStream_ = nullptr;
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  swr_free(&converter_);
}

}  // namespace zorvan::frontend
