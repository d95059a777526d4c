#include "status_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "info.h"
#include "machine/gf1/gf1_card.h"
#include "pattern_view.h"
#include "player/loader/load_module.h"
#include "player/player.h"

namespace zorvan::play {
namespace {

constexpr int kBarWidth = 40;
constexpr int kShortestBar = 10;
constexpr const char* kMeterBars[] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

// The first `columns` glyphs of UTF-8 `text`; the terminal's control sequences (ESC [ ... final
// byte) take no column.
std::string Cut(const std::string& text, int columns) {
  size_t at = 0;
  for (int glyphs = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a glyph
    if (text[at] == '\x1b') {
      while (at + 1 < text.size() && !(text[at + 1] >= 0x40 && text[at + 1] <= 0x7E && text[at + 1] != '['))
        ++at;
      ++at;  // onto the final byte
      continue;
    }
    if (glyphs++ == columns) break;
  }
  return text.substr(0, at);
}

// A channel's meter as heard, one of nine bars; a muted channel shows as 'm'.
std::string Meter(const Heard& heard, const player::Player& player, unsigned c) {
  return (player.mutedChannels >> c) & 1 ? "m" : kMeterBars[std::min<unsigned>(heard.levels[c], 8)];
}

// "NN meter III name": the instrument the channel plays, by number and as the file names it.
std::string ChannelLine(machine::Machine& machine, const player::Player& player, const Heard& heard,
                        unsigned c) {
  const player::Channel& channel = player.engine.channels[c];
  char number[16];
  std::snprintf(number, sizeof number, "%2u ", c + 1);
  std::string line = number + Meter(heard, player, c);
  if (channel.instrument < player.song.instrumentCount) {
    const uint32_t at = player.song.instruments[channel.instrument].Linear();
    std::snprintf(number, sizeof number, " %3u ", unsigned{channel.instrument} + 1);
    line += number + PrintableName(player::ReadInstrument(machine.Memory(), at).name);
  }
  return line;
}

std::vector<std::string> SongLines(Source& source, const Heard& heard, const LiveState& state) {
  player::Player& player = source.run->PlayerContext();
  const player::Song& song = player.song;
  uint32_t cardBytes = 0;
  for (uint32_t used : song.BankUsage) cardBytes += used;
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "  %s, %u channels, card %.0f Hz, %u KB used",
                std::string(player::FormatName(song.format)).c_str(), unsigned{song.channelCount},
                source.Machine().Card().OutputRateHz(), cardBytes / 1024);
  std::vector<std::string> lines{PrintableName(song.title) + buffer};
  const player::EngineState& engine = player.engine;
  const unsigned order = heard.order;
  std::snprintf(buffer, sizeof buffer, "order %3u/%-3u pattern %3u row %3u  speed %2u tempo %3u%s%s", order,
                unsigned{song.songLength}, unsigned{song.orders[order % song.orders.size()]}, heard.row,
                unsigned{engine.speed}, unsigned{engine.tempo}, state.looping ? "  [loop]" : "",
                state.paused ? "  [paused]" : "");
  if (source.subsongCount > 1) {
    std::snprintf(buffer + std::strlen(buffer), sizeof buffer - std::strlen(buffer), "  subsong %u/%u",
                  source.subsong, source.subsongCount);
  }
  lines.emplace_back(buffer);
  return lines;
}

// "NNN name  K samples" for each instrument of the song.
void AddInstrumentLines(machine::Machine& machine, const player::Song& song,
                        std::vector<std::string>& lines) {
  for (unsigned i = 0; i < song.instrumentCount; ++i) {
    const player::InstrumentRecord record =
        player::ReadInstrument(machine.Memory(), song.instruments[i].Linear());
    const unsigned samples = InstrumentSamples(song, i, record.sampleCount);
    char text[64];
    std::snprintf(text, sizeof text, "%3u %-28s %2u sample%s", i + 1, PrintableName(record.name).c_str(),
                  samples, samples == 1 ? "" : "s");
    lines.emplace_back(text);
  }
}

// The lines of the view below the time; returns how many of them are a list that scrolls.
size_t AddViewLines(Source& source, const Heard& heard, LiveState& state, TerminalSize size,
                    std::vector<std::string>& lines) {
  if (!source.run) return 0;
  player::Player& player = source.run->PlayerContext();
  const size_t before = lines.size();
  const int patternRows = size.rows - 1 - static_cast<int>(lines.size()) - 1;
  if (state.view == View::kPattern && patternRows >= 2) {
    for (std::string& line :
         PatternLines(player, heard.order, heard.row, patternRows, size.columns, state.firstChannel)) {
      lines.push_back(std::move(line));
    }
    return 0;
  }
  if (state.view == View::kInstruments) {
    AddInstrumentLines(source.Machine(), player.song, lines);
    return lines.size() - before;
  }
  if (state.view == View::kMessage) {
    for (std::string& line : SongMessage(source.Machine(), player.song)) lines.push_back(std::move(line));
    return lines.size() - before;
  }
  const unsigned channels = std::min<unsigned>(player.song.channelCount, 32);
  std::string meters;
  for (unsigned c = 0; c < channels; ++c) {
    meters += Meter(heard, player, c);
    if (state.view == View::kNames) lines.push_back(ChannelLine(source.Machine(), player, heard, c));
  }
  if (state.view == View::kNames) return channels;
  lines.push_back("[" + meters + "]");
  return 0;
}

}  // namespace

std::vector<std::string> SongMessage(machine::Machine& machine, const player::Song& song) {
  std::vector<std::string> message = MessageLines(song.message);
  if (message.empty()) {
    for (unsigned i = 0; i < song.instrumentCount; ++i)
      message.push_back(
          PrintableName(player::ReadInstrument(machine.Memory(), song.instruments[i].Linear()).name));
  }
  while (!message.empty() && message.back().empty()) message.pop_back();
  if (message.empty()) message.emplace_back("no message");
  return message;
}

uint8_t ChannelLevel(const machine::Gf1Card& card, const player::Player& player, unsigned c) {
  // The voice the channel's note plays on: not the channel's own index once notes went to the
  // background.
  const machine::gf1::Gf1Voice& voice = card.Voice(player.engine.channels[c].voice);
  return static_cast<uint8_t>(voice.Running() ? std::clamp((voice.volume >> 8) - 7, 0, 8) : 0);
}

std::string ShownFileName(const std::string& file) {
  std::string shown;
  for (size_t i = 0; i < file.size(); ++i) {
    const auto byte = static_cast<unsigned char>(file[i]);
    const bool c1 =
        byte == 0xC2 && i + 1 < file.size() && (static_cast<unsigned char>(file[i + 1]) & 0xE0) == 0x80;
    if (c1) ++i;
    shown += byte < 0x20 || byte == 0x7F || c1 ? '?' : file[i];
  }
  return shown;
}

std::string Clock(double seconds) {
  char text[32];
  const int whole = static_cast<int>(seconds);
  std::snprintf(text, sizeof text, "%d:%02d.%d", whole / 60, whole % 60, static_cast<int>(seconds * 10) % 10);
  return text;
}

std::vector<std::string> FitLines(std::vector<std::string> lines, size_t list, size_t count,
                                  TerminalSize size, int& scroll) {
  const size_t rows = static_cast<size_t>(std::max(1, size.rows - 1));
  const size_t others = lines.size() - count;
  const size_t shown = rows > others ? std::min(count, rows - others) : 0;
  scroll = std::clamp(scroll, 0, static_cast<int>(count - shown));
  if (shown < count) {
    const auto first = lines.begin() + static_cast<ptrdiff_t>(list);
    lines.erase(first + scroll + static_cast<ptrdiff_t>(shown), first + static_cast<ptrdiff_t>(count));
    lines.erase(first, first + scroll);
  }
  if (lines.size() > rows) lines.resize(rows);
  for (std::string& line : lines) line = Cut(line, size.columns);
  return lines;
}

void StatusDisplay::Draw(RawTerminal& terminal, const std::string& file, Source& source, const Heard& heard,
                         LiveState& state) {
  const double seconds = heard.seconds;
  std::vector<std::string> lines{ShownFileName(file)};
  if (source.run) {
    for (std::string& line : SongLines(source, heard, state)) lines.push_back(std::move(line));
  }
  // The time, a bar as wide as leaves room for the volume and the separation after it.
  const TerminalSize size = terminal.Size();
  const double total = source.seconds.value_or(0);
  const std::string times = Clock(seconds) + " / " + (source.seconds ? Clock(total) : std::string("--"));
  char mix[64];
  std::snprintf(mix, sizeof mix, "  vol %3.0f%%  stereo %3.0f%%", state.gain * 100, state.separation * 100);
  const int bar = std::clamp(size.columns - static_cast<int>(times.size() + std::strlen(mix)) - 3,
                             kShortestBar, kBarWidth);
  const int filled = total > 0 ? static_cast<int>(std::clamp(seconds / total, 0.0, 1.0) * bar) : 0;
  lines.push_back(times + " [" + std::string(filled, '#') + std::string(bar - filled, '.') + "]" + mix);
  const size_t list = lines.size();
  const size_t count = AddViewLines(source, heard, state, size, lines);
  // The keys, the most wanted first, as a narrow terminal cuts the line.
  lines.emplace_back(
      state.view == View::kPattern
          ? "q quit  space pause  <- -> channels  pgup pgdn order  [ ] 10 s  { } 60 s  l loop  "
            "n p file  1-9 0 mute  v i s m views  + - volume  / * stereo"
          : "q quit  space pause  <- -> order  [ ] 10 s  { } 60 s  l loop  n p file  1-9 0 mute  "
            "i v s m views  + - volume  / * stereo  up down list");
  lines = FitLines(std::move(lines), list, count, size, state.listScroll);

  std::string text;
  if (restart_) {
    text += "\x1b[H\x1b[2J";
  } else if (lines_ > 0) {
    text += "\x1b[" + std::to_string(lines_) + "F";
  }
  restart_ = false;
  // Each line cleared before it is drawn: after a line as wide as the terminal the cursor rests on
  // its last glyph, which a clear to the end of the line would take away.
  for (const std::string& line : lines) text += "\x1b[2K" + line + "\x1b[0m\n";
  text += "\x1b[J";  // what a longer block drew below
  lines_ = static_cast<int>(lines.size());
  terminal.Write(text);
}

}  // namespace zorvan::play
