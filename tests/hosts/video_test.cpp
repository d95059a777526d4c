#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "hosts/psf_font_file.h"
#include "hosts/video_encoder.h"
#include "hosts/video_recorder.h"
#include "sound/card_audio.h"
#include "support/intro_run.h"
#include "support/scratch_folder.h"

namespace zorvan::frontend {
namespace {

constexpr int kFramesPerSecond = 10;

// What a player finds in a video file: per stream its codec and where its last packet ends;
// decoded, the pictures of the video stream (0x00RRGGBB, for a lossless RGB stream) with the
// time each is shown from, and the sound as 16-bit frames.
struct ProbedVideo {
  struct Stream {
    AVCodecID codec = AV_CODEC_ID_NONE;
    double endSeconds = 0;
    int packets = 0;
    int width = 0;
    int height = 0;
    AVRational sampleAspect{0, 1};
  };
  std::map<AVMediaType, Stream> streams;
  std::vector<std::vector<uint32_t>> pictures;
  std::vector<double> pictureSeconds;
  std::vector<int16_t> sound;

  // The picture a player shows at `seconds`.
  const std::vector<uint32_t>& PictureAt(double seconds) const {
    const auto after = std::upper_bound(pictureSeconds.begin(), pictureSeconds.end(), seconds + 1e-6);
    return pictures.at(std::max<ptrdiff_t>(0, after - pictureSeconds.begin() - 1));
  }
};

// Appends a decoded frame to the pictures or the sound (planes as the lossless codecs give them).
void Keep(const AVFrame& frame, const AVStream& stream, ProbedVideo& video) {
  const AVMediaType type = stream.codecpar->codec_type;
  if (type == AVMEDIA_TYPE_VIDEO && frame.format == AV_PIX_FMT_0RGB32) {
    video.pictureSeconds.push_back(double(frame.best_effort_timestamp) * av_q2d(stream.time_base));
    std::vector<uint32_t>& picture = video.pictures.emplace_back();
    for (int y = 0; y < frame.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(frame.data[0] + y * frame.linesize[0]);
      picture.insert(picture.end(), row, row + frame.width);
    }
  } else if (type == AVMEDIA_TYPE_AUDIO && frame.format == AV_SAMPLE_FMT_S16) {
    const auto* samples = reinterpret_cast<const int16_t*>(frame.data[0]);
    video.sound.insert(video.sound.end(), samples, samples + 2 * frame.nb_samples);
  }
}

ProbedVideo Probe(const std::string& path, bool decode) {
  ProbedVideo video;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return video;
  avformat_find_stream_info(format, nullptr);
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters& parameters = *format->streams[i]->codecpar;
    ProbedVideo::Stream& stream = video.streams[parameters.codec_type];
    stream.codec = parameters.codec_id;
    stream.width = parameters.width;
    stream.height = parameters.height;
    stream.sampleAspect = parameters.sample_aspect_ratio;
    if (!decode) continue;
    decoders[i] = avcodec_alloc_context3(avcodec_find_decoder(parameters.codec_id));
    avcodec_parameters_to_context(decoders[i], &parameters);
    avcodec_open2(decoders[i], nullptr, nullptr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto drain = [&](unsigned index) {
    while (avcodec_receive_frame(decoders[index], frame) == 0) Keep(*frame, *format->streams[index], video);
  };
  while (av_read_frame(format, packet) >= 0) {
    const AVStream& stream = *format->streams[packet->stream_index];
    double& end = video.streams[stream.codecpar->codec_type].endSeconds;
    end = std::max(end, double(packet->pts + packet->duration) * av_q2d(stream.time_base));
    ++video.streams[stream.codecpar->codec_type].packets;
    if (decoders[packet->stream_index] != nullptr) {
      avcodec_send_packet(decoders[packet->stream_index], packet);
      drain(packet->stream_index);
    }
    av_packet_unref(packet);
  }
  for (unsigned i = 0; i < decoders.size(); ++i) {
    if (decoders[i] == nullptr) continue;
    avcodec_send_packet(decoders[i], nullptr);
    drain(i);
    avcodec_free_context(&decoders[i]);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return video;
}

// The show with music, escaped at 7 s, encoded at 10 pictures a second; the virtual time it ended.
machine::TimeNs EncodeShortShow(const std::string& path, VideoContainer container) {
  av_log_set_level(AV_LOG_ERROR);  // no encoder statistics in the test's output
  test_support::IntroRun run("y@0.5,esc@7");
  machine::Machine& machine = run.Machine();
  VideoEncoder encoder;
  EXPECT_EQ(encoder.Open({.path = path, .container = container, .framesPerSecond = kFramesPerSecond}), "");
  std::optional<TextFont> font = LoadPsfFont(kDefaultFontPath);
  if (!font) {
    ADD_FAILURE() << "no console font";
    return 0;
  }
  VideoRecorder pictures(machine, encoder, *font, kFramesPerSecond);
  CardAudio audio(machine, 10 * machine::kNsPerMs);
  audio.AddSink(encoder);
  machine.AddScheduledDevice(pictures);
  machine.AddScheduledDevice(audio);
  EXPECT_EQ(run.Run(), 0);
  pictures.Finish();
  audio.Drain();
  EXPECT_EQ(encoder.Close(), "");
  return machine.Now();
}

int Peak(const std::vector<int16_t>& sound, double fromSeconds, double toSeconds) {
  const auto from = std::min(sound.size(), static_cast<size_t>(fromSeconds * 44100) * 2);
  const auto to = std::min(sound.size(), static_cast<size_t>(toSeconds * 44100) * 2);
  int peak = 0;
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int{sound[i]}));
  return peak;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Video, LosslessFileHoldsTheShowsPicturesAndSoundAtTheirVirtualTimes) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "show.mkv").string();
  const double endSeconds = double(EncodeShortShow(path, VideoContainer::kMkv)) / 1e9;
  ASSERT_NEAR(endSeconds, 7.0, 0.01);
  const ProbedVideo video = Probe(path, true);
  ASSERT_EQ(video.streams.size(), 2u);
  const ProbedVideo::Stream& picture = video.streams.at(AVMEDIA_TYPE_VIDEO);
  const ProbedVideo::Stream& sound = video.streams.at(AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(picture.codec, AV_CODEC_ID_FFV1);
  EXPECT_EQ(sound.codec, AV_CODEC_ID_FLAC);
  // The last picture, the screen the program left, starts within a frame of the end.
  EXPECT_GE(picture.endSeconds, endSeconds);
  EXPECT_LT(picture.endSeconds, endSeconds + 2.0 / kFramesPerSecond);
  EXPECT_NEAR(sound.endSeconds, endSeconds, 1.0 / kFramesPerSecond);
  EXPECT_NEAR(double(video.sound.size() / 2) / 44100, endSeconds, 1.0 / kFramesPerSecond);
  // A picture for each change only: the first at 0, the screen the program left within a frame
  // of its end, and between them fewer than the 71 tenths of a second shown.
  ASSERT_GE(video.pictures.size(), 3u);
  EXPECT_EQ(video.pictureSeconds.front(), 0.0);
  EXPECT_NEAR(video.pictureSeconds.back(), endSeconds, 1.0 / kFramesPerSecond);
  EXPECT_LT(video.pictures.size(), 71u);
  EXPECT_TRUE(std::is_sorted(video.pictureSeconds.begin(), video.pictureSeconds.end()));
  for (size_t i = 1; i < video.pictures.size(); ++i) EXPECT_NE(video.pictures[i - 1], video.pictures[i]) << i;

  // The VGA's own 720x400. 0.2 s: the question in cyan under the prompt in grey, nothing else.
  const std::vector<uint32_t>& question = video.PictureAt(0.2);
  EXPECT_EQ(picture.width, kLosslessVideoSize.width);
  EXPECT_EQ(picture.height, kLosslessVideoSize.height);
  ASSERT_EQ(question.size(), size_t{720} * 400);
  const std::set<uint32_t> colours(question.begin(), question.end());
  EXPECT_EQ(colours, (std::set<uint32_t>{0x000000, 0x00AAAA, 0xAAAAAA}));
  // 0.6 s: the console's blue bar on the top row, black below its last line.
  const std::vector<uint32_t>& console = video.PictureAt(0.6);
  EXPECT_EQ(console[8 * 720 + 360], 0x0000AAu);
  EXPECT_EQ(console[350 * 720 + 360], 0x000000u);

  // Silence until the song starts, the song playing when Escape ends the show.
  EXPECT_EQ(Peak(video.sound, 0, 0.4), 0);
  EXPECT_GT(Peak(video.sound, 6, 7), 2000);
}

TEST(Video, SharedFileIsH264AndAacShownAtFourToThreeAndRepeatsBitForBit) {
  test_support::ScratchFolder folder;
  const double endSeconds =
      double(EncodeShortShow((folder / "one.mp4").string(), VideoContainer::kMp4)) / 1e9;
  EncodeShortShow((folder / "two.mp4").string(), VideoContainer::kMp4);
  const ProbedVideo video = Probe((folder / "one.mp4").string(), false);
  ASSERT_EQ(video.streams.size(), 2u);
  const ProbedVideo::Stream& picture = video.streams.at(AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(picture.codec, AV_CODEC_ID_H264);
  EXPECT_EQ(video.streams.at(AVMEDIA_TYPE_AUDIO).codec, AV_CODEC_ID_AAC);
  EXPECT_EQ(picture.width * picture.sampleAspect.num * 3, picture.height * picture.sampleAspect.den * 4);
  EXPECT_GE(picture.endSeconds, endSeconds);
  EXPECT_LT(picture.endSeconds, endSeconds + 2.0 / kFramesPerSecond);
  EXPECT_NEAR(video.streams.at(AVMEDIA_TYPE_AUDIO).endSeconds, endSeconds, 1.0 / kFramesPerSecond);
  EXPECT_TRUE(Bytes(folder / "one.mp4") == Bytes(folder / "two.mp4"));
}

// A picture the same as the one before is not encoded again: the one before stays longer, and
// what a player shows at every frame is what was written there.
TEST(Video, RepeatedPicturesAreStoredOnceAndShownForTheirWholeTime) {
  av_log_set_level(AV_LOG_ERROR);
  DisplayFrame dark{.width = 720, .height = 400, .pixels = std::vector<uint32_t>(720 * 400, 0)};
  DisplayFrame light = dark;
  std::fill(light.pixels.begin() + 720 * 100, light.pixels.end(), 0xAAAAAA);
  const DisplayFrame* const shown[] = {&dark, &dark, &dark, &light, &light, &dark};
  for (const VideoContainer container : {VideoContainer::kMkv, VideoContainer::kMp4}) {
    SCOPED_TRACE(container == VideoContainer::kMkv ? "mkv" : "mp4");
    test_support::ScratchFolder folder;
    const std::string path =
        (folder / "pictures").string() + (container == VideoContainer::kMkv ? ".mkv" : ".mp4");
    VideoEncoder encoder;
    ASSERT_EQ(encoder.Open({.path = path, .container = container, .framesPerSecond = kFramesPerSecond}), "");
    for (int64_t index = 0; index < 6; ++index) encoder.WritePicture(*shown[index], index);
    ASSERT_EQ(encoder.Close(), "");
    EXPECT_EQ(encoder.PicturesWritten(), 6);
    EXPECT_EQ(encoder.PicturesEncoded(), 3);
    const ProbedVideo video = Probe(path, container == VideoContainer::kMkv);
    const ProbedVideo::Stream& picture = video.streams.at(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(picture.packets, 3);
    if (container != VideoContainer::kMkv) {
      EXPECT_NEAR(picture.endSeconds, 0.6, 0.011);  // the last picture's own duration kept
      continue;
    }
    EXPECT_NEAR(picture.endSeconds, 0.5, 0.011);  // Matroska's blocks carry their start alone
    ASSERT_EQ(video.pictures.size(), 3u);
    for (int index = 0; index < 6; ++index)
      EXPECT_EQ(video.PictureAt(index * 0.1), shown[index]->pixels) << index;
  }
}

TEST(Video, NamesAndFailuresAreToldApart) {
  EXPECT_EQ(VideoContainerOf("show.MP4"), VideoContainer::kMp4);
  EXPECT_EQ(VideoContainerOf("show.mkv"), VideoContainer::kMkv);
  EXPECT_EQ(VideoContainerOf("show.avi"), std::nullopt);
  VideoEncoder encoder;
  const std::string error = encoder.Open({.path = "/nonexistent-dir/show.mkv"});
  EXPECT_NE(error.find("cannot write /nonexistent-dir/show.mkv"), std::string::npos) << error;
  EXPECT_FALSE(encoder.IsOpen());
  encoder.WritePicture(DisplayFrame{}, 0);  // harmless when not open
}

}  // namespace
}  // namespace zorvan::frontend
