#include "pattern_view.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "player/engine/row_decoder.h"

namespace zorvan::play {
namespace {

// Colours of the parts of a cell, as trackers tint their columns.
constexpr const char* kInstrumentColour = "\x1b[36m";
constexpr const char* kVolumeColour = "\x1b[32m";
constexpr const char* kEffectColour = "\x1b[35m";
constexpr const char* kPlain = "\x1b[39m";

std::string NoteText(uint8_t note) {
  static constexpr const char* kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                           "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note == player::kNoNote) return "...";
  if (note == player::kKeyOff) return "===";
  if (note == player::kNoteCut) return "^^^";
  if (note == player::kNoteFade) return "~~~";
  if ((note & 0x0F) > 11) return "???";
  return std::string(kNames[note & 0x0F]) + static_cast<char>('0' + std::min(note >> 4, 9));
}

// The effect in the letters of the MOD and XM trackers: 0-F with their parameter, the extended
// ones as E with their number, the XM-only ones by their letters.
std::string EffectText(uint8_t code, uint8_t parameter) {
  char text[8];
  if (code == player::effect::None)
    return parameter == 0 ? "..." : (std::snprintf(text, sizeof text, ".%02X", parameter), text);
  if (code <= 0x0F) {
    std::snprintf(text, sizeof text, "%X%02X", code, parameter);
  } else if (code <= 0x1F) {
    std::snprintf(text, sizeof text, "E%X%X", code - 0x10, parameter & 0x0F);
  } else {
    using namespace player::effect;
    const char letter = code == Tremor                ? 'T'
                        : code == SetGlobalVolume     ? 'G'
                        : code == FineVibrato         ? 'U'
                        : code == GlobalVolumeSlide   ? 'H'
                        : code == SetEnvelopePosition ? 'L'
                        : code == MultiRetrigger      ? 'R'
                                                      : 'X';
    if (code == ExtraFinePortaUp || code == ExtraFinePortaDown) {
      std::snprintf(text, sizeof text, "X%u%X", code == ExtraFinePortaUp ? 1u : 2u, parameter & 0x0F);
    } else {
      std::snprintf(text, sizeof text, "%c%02X", letter, parameter);
    }
  }
  return text;
}

}  // namespace

int PatternChannelsPerPage(int columns) {
  return std::max(1, (columns - kPatternRowColumns) / kPatternCellColumns);
}

std::string PatternCell(const player::RowCell& cell, bool colour) {
  char part[8];
  std::string text = NoteText(cell.note) + " ";
  if (colour) text += kInstrumentColour;
  if (cell.instrument == player::kNoInstrument) {
    text += "..";
  } else {
    std::snprintf(part, sizeof part, "%02u", cell.instrument + 1u);
    text += part;
  }
  text += " ";
  if (colour) text += kVolumeColour;
  if (cell.volume == player::kNoVolume) {
    text += "..";
  } else {
    std::snprintf(part, sizeof part, "%02X", cell.volume);
    text += part;
  }
  text += " ";
  if (colour) text += kEffectColour;
  text += EffectText(cell.effect, cell.parameter);
  if (colour) text += kPlain;
  return text;
}

std::vector<std::string> PatternLines(player::Player& player, unsigned order, unsigned row, int rows,
                                      int columns, int& firstChannel) {
  const player::Song& song = player.song;
  const int channels = std::min<int>(song.channelCount, player::kMaxChannels);
  const int perPage = PatternChannelsPerPage(columns);
  firstChannel = std::clamp(firstChannel, 0, std::max(0, channels - 1)) / perPage * perPage;
  const int last = std::min(channels, firstChannel + perPage);
  std::vector<std::string> lines;
  std::string header(kPatternRowColumns, ' ');
  char text[32];
  for (int c = firstChannel; c < last; ++c) {
    std::snprintf(text, sizeof text, "%-13d|", c + 1);
    header += text;
  }
  lines.push_back(header);
  const uint8_t pattern = song.orders[order % song.orders.size()];
  const int lastRow = song.patternLastRow[pattern];
  std::array<player::RowCell, player::kMaxChannels> cells{};
  for (int line = 0; line < rows - 1; ++line) {
    const int shown = static_cast<int>(row) - (rows - 1) / 2 + line;
    if (shown < 0 || shown > lastRow) {
      lines.emplace_back();
      continue;
    }
    player::DecodePatternRow(player, pattern, static_cast<unsigned>(shown), cells);
    const bool playing = shown == static_cast<int>(row);
    std::snprintf(text, sizeof text, "%3d ", shown);
    std::string out = playing ? std::string("\x1b[7m") + text : std::string(text);
    for (int c = firstChannel; c < last; ++c) out += PatternCell(cells[static_cast<size_t>(c)], true) + "|";
    if (playing) out += "\x1b[27m";
    lines.push_back(out);
  }
  return lines;
}

}  // namespace zorvan::play
