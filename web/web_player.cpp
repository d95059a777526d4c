#include "web/web_player.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "apps/zorvan-play/info.h"
#include "apps/zorvan-play/pattern_view.h"
#include "apps/zorvan-play/render_pass.h"
#include "machine/gf1/gf1_card.h"
#include "player/engine/row_decoder.h"
#include "player/loader/load_module.h"
#include "player/loader/records.h"

namespace zorvan::web {
namespace {

// `text` as a JSON string.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A channel's level, 0..1, from the current volume of the voice its note plays on (not the
// channel's own index once IT notes went to the background), as zorvan-play's meters read it
// (bits 11-8 are the octave; below octave 7 it shows nothing).
double MeterLevel(const machine::Gf1Card& card, const player::Player& player, unsigned channel) {
  const machine::gf1::Gf1Voice& voice = card.Voice(player.engine.channels[channel].voice);
  if (!voice.Running()) return 0;
  return std::clamp((voice.volume / 256.0 - 7) / 8, 0.0, 1.0);
}

// A 16-bit stereo PCM WAV file in memory, its header as zorvan-play writes it: the samples go
// straight in behind the header, which gets its sizes at the end, so a long render is held once.
class WavSink final : public frontend::AudioSink {
 public:
  WavSink(uint32_t rateHz, double seconds) : rateHz_(rateHz) {
    bytes_.resize(kHeaderBytes);
    bytes_.reserve(kHeaderBytes + 4 * static_cast<size_t>(seconds * rateHz + 1024));
  }

  void Write(std::span<const int16_t> frames, double rateHz) override {
    (void)rateHz;  // always the gain stage's, the file's
    for (const int16_t sample : frames) {
      bytes_.push_back(static_cast<uint8_t>(sample));
      bytes_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  }

  // The file, its header written.
  std::vector<uint8_t> Take() {
    const auto dataBytes = static_cast<uint32_t>(bytes_.size() - kHeaderBytes);
    size_t at = 0;
    const auto text = [&](const char* four) {
      for (int i = 0; i < 4; ++i) bytes_[at++] = static_cast<uint8_t>(four[i]);
    };
    const auto number = [&](uint32_t value, int size) {
      for (int i = 0; i < size; ++i) bytes_[at++] = static_cast<uint8_t>(value >> (8 * i));
    };
    text("RIFF");
    number(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2);  // PCM
    number(2, 2);  // channels
    number(rateHz_, 4);
    number(rateHz_ * 4, 4);  // bytes a second
    number(4, 2);            // bytes a frame
    number(16, 2);           // bits a sample
    text("data");
    number(dataBytes, 4);
    return std::move(bytes_);
  }

 private:
  static constexpr size_t kHeaderBytes = 44;
  uint32_t rateHz_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

play::PlayOptions DefaultPlayOptions() {
  play::PlayOptions options;
  options.playback.rules = *player::RuleSetNamed("tracker");
  return options;
}

void FrameStore::Write(std::span<const int16_t> frames, double rateHz) {
  (void)rateHz;  // always the gain stage's, kPlayerRateHz
  this->frames.insert(this->frames.end(), frames.begin(), frames.end());
}

std::string WebPlayer::Open(const std::string& path, unsigned subsong) {
  play::PlayOptions options = DefaultPlayOptions();
  options.subsong = subsong;
  std::string error;
  std::optional<play::Source> source = play::OpenSource(options, path, error);
  if (!source) return error;
  // The song before goes only now that this one plays.
  gain_.reset();
  fade_.reset();
  clock_.reset();
  options_ = options;
  name_ = path.substr(path.find_last_of('/') + 1);
  source_ = std::move(source);
  clock_ = std::make_unique<play::SongClock>(options_, *source_);
  frontend::AudioSink* const next[] = {&store_};
  fade_ = std::make_unique<play::FadeOut>(source_->seconds, play::kEndRampSeconds, next);
  fade_->MoveTo(clock_->Seconds(*source_), source_->seconds);
  gain_ = std::make_unique<frontend::GainStage>(play::GainSettings(options_, *source_), kPlayerRateHz);
  std::vector<int16_t> frames;
  frontend::DrainCard(source_->Machine().Card(), frames, {});
  flushed_ = false;
  looping_ = false;
  return {};
}

void WebPlayer::Play(machine::TimeNs ns) {
  store_.frames.clear();
  if (!source_) return;
  if (source_->Finished()) {
    if (!flushed_) gain_->Finish(*fade_);
    flushed_ = true;
    return;
  }
  machine::Machine& machine = source_->Machine();
  if (source_->seconds) {
    const machine::TimeNs endNs = source_->startNs + static_cast<machine::TimeNs>(*source_->seconds * 1e9);
    ns = std::min(ns, endNs - machine.Now());
  }
  machine.Advance(ns);
  gain_->Drain(machine.Card(), *fade_);
}

bool WebPlayer::Finished() { return source_ && source_->Finished() && flushed_; }

std::string WebPlayer::SongJson() {
  if (!source_) return "{}";
  player::Player& player = source_->run->PlayerContext();
  const player::Song& song = player.song;
  std::string instruments;
  for (unsigned i = 0; i < song.instrumentCount; ++i) {
    const player::InstrumentRecord record =
        player::ReadInstrument(source_->Machine().Memory(), song.instruments[i].Linear());
    instruments += (i ? "," : "") + Quoted(play::PrintableName(record.name));
  }
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                "\"channels\":%u,\"cardHz\":%.1f,\"songLength\":%u,\"subsong\":%u,\"subsongs\":%u,",
                unsigned{song.channelCount}, source_->Machine().Card().OutputRateHz(),
                unsigned{song.songLength}, source_->subsong, source_->subsongCount);
  return "{\"file\":" + Quoted(name_) + ",\"title\":" + Quoted(play::PrintableName(song.title)) +
         ",\"format\":" + Quoted(std::string(player::FormatName(song.format))) + "," + numbers +
         "\"instruments\":[" + instruments + "]}";
}

std::string WebPlayer::StatusJson() {
  if (!source_) return "{}";
  player::Player& player = source_->run->PlayerContext();
  const player::Song& song = player.song;
  const unsigned order = source_->run->Order();
  std::string meters;
  std::string playing;
  const unsigned channels = std::min<unsigned>(song.channelCount, player::kMaxChannels);
  for (unsigned c = 0; c < channels; ++c) {
    char level[16];
    std::snprintf(level, sizeof level, "%s%.3f", c ? "," : "",
                  MeterLevel(source_->Machine().Card(), player, c));
    meters += level;
    const unsigned instrument = player.engine.channels[c].instrument;
    playing += (c ? "," : "") + std::to_string(instrument < song.instrumentCount ? instrument + 1 : 0);
  }
  char numbers[320];
  std::snprintf(numbers, sizeof numbers,
                "{\"order\":%u,\"pattern\":%u,\"row\":%u,\"speed\":%u,\"tempo\":%u,\"seconds\":%.3f,"
                "\"total\":%s,\"looping\":%s,\"muted\":%u,\"ended\":%s,",
                order, unsigned{song.orders[order % song.orders.size()]}, unsigned{source_->run->Row()},
                unsigned{player.engine.speed}, unsigned{player.engine.tempo}, clock_->Seconds(*source_),
                source_->seconds ? std::to_string(*source_->seconds).c_str() : "null",
                looping_ ? "true" : "false", player.mutedChannels, Finished() ? "true" : "false");
  return numbers + std::string("\"meters\":[") + meters + "],\"instruments\":[" + playing + "]}";
}

std::string WebPlayer::PatternText(unsigned order) {
  if (!source_) return {};
  player::Player& player = source_->run->PlayerContext();
  const player::Song& song = player.song;
  const unsigned channels = std::min<unsigned>(song.channelCount, player::kMaxChannels);
  const uint8_t pattern = song.orders[order % song.orders.size()];
  std::array<player::RowCell, player::kMaxChannels> cells{};
  std::string text;
  for (unsigned row = 0; row <= song.patternLastRow[pattern]; ++row) {
    player::DecodePatternRow(player, pattern, row, cells);
    char number[8];
    std::snprintf(number, sizeof number, "%3u ", row);
    text += number;
    for (unsigned c = 0; c < channels; ++c) text += play::PatternCell(cells[c], false) + "|";
    text += '\n';
  }
  return text;
}

void WebPlayer::SeekOrder(int order) {
  if (source_ && order >= 0) clock_->Seek(*source_, *fade_, static_cast<uint16_t>(order));
}

void WebPlayer::SeekSeconds(double seconds) {
  if (source_) clock_->SeekSeconds(*source_, *fade_, std::max(0.0, seconds));
}

void WebPlayer::SetLooping(bool looping) {
  if (!source_) return;
  looping_ = looping;
  clock_->SetLooping(*source_, *fade_, looping);
}

void WebPlayer::ToggleMute(unsigned channel) {
  if (source_ && channel < 32) source_->run->PlayerContext().mutedChannels ^= 1u << channel;
}

std::optional<std::vector<uint8_t>> RenderWav(
    const std::string& path, std::string& error,
    const std::function<void(double seconds, double total)>& progress) {
  const play::PlayOptions options = DefaultPlayOptions();
  std::optional<play::Source> source = play::OpenSource(options, path, error);
  if (!source) return std::nullopt;
  if (!source->seconds) {
    error = path + ": plays for ever: give --seconds for a render with --loops 0";
    return std::nullopt;
  }
  WavSink wav(static_cast<uint32_t>(options.fileRateHz), *source->seconds);
  play::RenderPass(
      options, *source, options.fileRateHz, wav, [] { return true; }, [] { return false; },
      [&progress](double seconds, double total, player::ModuleRun*) {
        if (progress) progress(seconds, total);
      });
  return wav.Take();
}

}  // namespace zorvan::web
